#pragma once

#include <array>

#include "engine/bits.h"
#include "engine/geometry.h"

namespace qv::engine {

// The empty cells of a level from which a run of `opponent` pieces in one of the six plane
// directions ends on an `own` piece: the level's legal moves without the CrossLines. Every set
// holds cells alone.
Bits PlaneMoves(const Bits& own, const Bits& opponent, const Bits& empty, bool wrap_rule);
// The cells next to any place of `set`, round the columns under the wrap rule.
Bits AllNeighbours(const Bits& set, bool wrap_rule);

// For every empty cell, how many opponent pieces a move there turns over in the plane of its
// level, over the six directions, held bit-sliced: bit p of the count of cell i is bit i of
// plane[p]. A run holds at most 13 pieces (a line crosses at most 15 cells), so six of them stay
// below 128. The cells with a count are the level's moves without the CrossLines.
struct CaptureCounts {
  std::array<Bits, 7> plane{};
};
CaptureCounts PlaneCaptureCounts(const Bits& own, const Bits& opponent, const Bits& empty,
                                 bool wrap_rule);

// What the judgement of a level asks of its cells, worked out together.
struct PlaneFeatures {
  Bits moves;        // PlaneMoves(own, opponent, empty)
  Bits near_own;     // AllNeighbours(own)
  Bits near_empty;   // AllNeighbours(empty)
  Bits near_marked;  // AllNeighbours(marked)
};
PlaneFeatures Features(const Bits& own, const Bits& opponent, const Bits& empty, const Bits& marked,
                       bool wrap_rule);

// For each direction, the empty cells from which a run of opponent pieces that way ends on an
// own piece. The runs of all six directions grow from the own pieces side by side, so the loop
// lasts as long as the longest run and the steps of different directions overlap in the
// processor.
template <bool kWrap>
inline std::array<Bits, 6> ClosedRuns(Bits own, Bits opponent, Bits empty) {
  Bits r0 = Towards<0, kWrap>(own) & opponent;
  Bits r1 = Towards<1, kWrap>(own) & opponent;
  Bits r2 = Towards<2, kWrap>(own) & opponent;
  Bits r3 = Towards<3, kWrap>(own) & opponent;
  Bits r4 = Towards<4, kWrap>(own) & opponent;
  Bits r5 = Towards<5, kWrap>(own) & opponent;
  std::array<Bits, 6> reached;  // [direction from the own piece]
  while ((r0 | r1 | r2 | r3 | r4 | r5).Any()) {
    r0 = Towards<0, kWrap>(r0);
    r1 = Towards<1, kWrap>(r1);
    r2 = Towards<2, kWrap>(r2);
    r3 = Towards<3, kWrap>(r3);
    r4 = Towards<4, kWrap>(r4);
    r5 = Towards<5, kWrap>(r5);
    reached[0] |= r0;
    reached[1] |= r1;
    reached[2] |= r2;
    reached[3] |= r3;
    reached[4] |= r4;
    reached[5] |= r5;
    r0 &= opponent;
    r1 &= opponent;
    r2 &= opponent;
    r3 &= opponent;
    r4 &= opponent;
    r5 &= opponent;
  }
  std::array<Bits, 6> closed;
  for (int d = 0; d < 6; ++d) closed[kOpposite[d]] = reached[d] & empty;
  return closed;
}

// All work four directions at a time in 256-bit vectors where the processor has them
// (WideAvailable), and otherwise one word at a time, as the Narrow forms always do: the test that
// the two agree needs both. The environment variable QV_ENGINE_WORDS=1 at start-up makes every
// processor take the words.
Bits PlaneMovesNarrow(Bits own, Bits opponent, Bits empty, bool wrap_rule);
Bits AllNeighboursNarrow(Bits set, bool wrap_rule);
PlaneFeatures FeaturesNarrow(Bits own, Bits opponent, Bits empty, Bits marked, bool wrap_rule);
CaptureCounts PlaneCaptureCountsNarrow(Bits own, Bits opponent, Bits empty, bool wrap_rule);
bool WideAvailable();

// The opponent pieces a move at the empty cell `at` turns over in the plane of its level: in each
// direction, the run from `at` that an own piece closes; under the wrap rule the vertical runs go
// round the column.
Bits PlaneFlips(const Bits& own, const Bits& opponent, int at, bool wrap_rule);
Bits PlaneFlipsNarrow(const Bits& own, const Bits& opponent, int at, bool wrap_rule);

}  // namespace qv::engine
