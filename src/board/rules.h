#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "board/board.h"

namespace qv {

// The inputs of the rules besides the board: the TurnFlag (set: player 1 moves) and the two
// settings that change what a move captures.
struct RuleInputs {
  bool player1_to_move = true;
  bool wrap_rule = false;
  GameType game_type = GameType::kStandard;
};

// The gain of a move at one place on each level: 0 where it is not legal, otherwise the pieces it
// captures plus the placed one (so never 1).
struct Gains {
  std::array<int, kLevels> by_level{};

  int operator[](int level) const { return by_level[level - 1]; }
  bool AnyLegal() const { return by_level[0] > 0 || by_level[1] > 0 || by_level[2] > 0; }
  friend bool operator==(const Gains&, const Gains&) = default;
};

// The one definition of a legal move: the gains at (x, y) on every level in play for the side to
// move. Places that are not cells gain nothing on any level.
Gains CountGains(const Board& board, int x, int y, const RuleInputs& rules);

// What MakeMove did: made is true exactly when the move was legal, and then the placed piece and
// `flipped` captured pieces (gain - 1 of them) hold the mover's value.
struct MoveResult {
  bool made = false;
  int flipped = 0;
};

// Plays the side to move at `cell` and turns over what it captures. A cell that is taken, captures
// nothing, is no cell, or lies on a level not in play changes nothing and gives made = false.
MoveResult MakeMove(Board& board, const CellRef& cell, const RuleInputs& rules);

// The gain of every move for the side to move, indexed (x 1..15, y 1..19, level 1..3); 0 where a
// move is not legal and at every place that is no cell.
class GainTable {
 public:
  int At(int x, int y, int level) const {
    return InTable(x, y, level) ? gains_[Index(x, y, level)] : 0;
  }
  // Ignored outside the table's bounds.
  void Set(int x, int y, int level, int gain) {
    if (InTable(x, y, level)) gains_[Index(x, y, level)] = gain;
  }

 private:
  static constexpr bool InTable(int x, int y, int level) {
    return x >= 1 && x <= 15 && y >= 1 && y <= 19 && level >= 1 && level <= kLevels;
  }
  static constexpr int Index(int x, int y, int level) {
    return (x - 1) + 15 * ((y - 1) + 19 * (level - 1));
  }

  std::array<int, std::size_t{15} * 19 * kLevels> gains_{};
};

// CountGains for every cell in EvenFirstOrder, as the computer player fills the table.
GainTable FillGainTable(const Board& board, const RuleInputs& rules);

// The cells where the side to move has a legal move: level by level, each in EvenFirstOrder.
std::vector<CellRef> LegalCells(const Board& board, const RuleInputs& rules);

// Move paths of `depth` plies from a position: a side without a legal move passes (one ply), and
// where neither side can move a path ends early. A signature of the rules, for tests and
// benchmarks; the turn goes by the TurnFlag of `rules`.
std::uint64_t CountMovePaths(const Board& board, const RuleInputs& rules, int depth);

}  // namespace qv
