#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "board/board.h"
#include "engine/evaluate.h"
#include "engine/position.h"

namespace qv::engine {

// How long a search may run. It stops at whichever limit it meets first; with only a node limit
// (or a depth) the result depends on nothing but the position and the limits.
struct SearchLimits {
  int max_depth = 60;
  std::uint64_t max_nodes = 0;  // 0: no limit
  std::int64_t time_us = 0;     // 0: no limit
  // Microseconds from any fixed point; a steady clock when empty. The headless program passes its
  // virtual clock here so that a search with a time limit still repeats exactly.
  std::function<std::int64_t()> clock_us;
};

struct SearchResult {
  Move move;           // a pass exactly when the side to move has no legal move
  int score = 0;       // for the side to move; beyond +-kWinScore the game is decided
  int depth = 0;       // the deepest search completed
  bool exact = false;  // the score is the final result of best play
  std::uint64_t nodes = 0;
  std::vector<Move> principal_variation;
};

// A search that keeps its tables between calls (each search ages out what the previous one left,
// so no result depends on an earlier call).
class Searcher {
 public:
  // The table holds 2^table_bits entries of 16 bytes. Its size is part of what a result depends
  // on: equal limits give equal results for searchers of equal size.
  explicit Searcher(int table_bits = kDefaultTableBits);
  static constexpr int kDefaultTableBits = 20;
  ~Searcher();
  Searcher(const Searcher&) = delete;
  Searcher& operator=(const Searcher&) = delete;

  SearchResult Run(const Position& position, const SearchLimits& limits);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// One search with fresh tables of the default size.
SearchResult Search(const Position& position, const SearchLimits& limits);

// The engine's move for the program's board: the side to move by the TurnFlag, the rules by the
// game type and the wrap rule. nullopt when that side has no legal move.
std::optional<CellRef> SuggestMove(const Board& board, GameType game_type, bool wrap_rule,
                                   bool player1_to_move, const SearchLimits& limits);

}  // namespace qv::engine
