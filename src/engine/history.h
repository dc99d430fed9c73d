#pragma once

#include <array>

#include "board/board.h"
#include "engine/bits.h"

namespace qv::engine {

// How often each move of each side has cut a search off, weighed by the depth squared of every
// cut-off; moves with more come first. A search of an hour gives one move far more than an int
// holds, so when a count passes kLimit every count of that side is halved: their order stays,
// but for the ties the halving makes, and no count comes near the orders the search gives its
// killer and table moves (1 << 28 and above).
class History {
 public:
  static constexpr int kLimit = 1 << 24;
  static constexpr int kMoves = kLevels * Bits::kSize;
  using Counts = std::array<int, kMoves>;

  const Counts& Of(int side) const { return counts_[side]; }

  // `depth` is at most a search's depth (below 128), so one credit never takes a count past
  // kLimit by more than 128 * 128.
  void Credit(int side, int code, int depth) {
    int& count = counts_[side][code];
    count += depth * depth;
    if (count > kLimit) [[unlikely]] {
      Halve(counts_[side]);
    }
  }

  void Clear() { counts_ = {}; }

 private:
  // Out of the way of the cut-offs: it runs once in millions of them.
  [[gnu::cold]] [[gnu::noinline]] static void Halve(Counts& counts) {
    for (int& c : counts) c /= 2;
  }

  std::array<Counts, 2> counts_{};
};

}  // namespace qv::engine
