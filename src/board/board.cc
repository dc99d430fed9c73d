/*
 * Implements the geometry of the hexagon grid: checked writes, single steps with an optional
 * vertical wrap, two fixed walks over a level, and a piece count that uses one of them. Column
 * parity shapes it all: even columns hold odd y and odd columns even y, so a step within a column
 * changes y by 2 and a diagonal one by 1.
 */
#include "board/board.h"

namespace qv {

namespace {

constexpr LevelOrder MakeOrder(int first_parity) {
  LevelOrder order{};
  int i = 0;
  for (int parity : {first_parity, 1 - first_parity}) {
    // Even columns hold the odd y, odd columns the even y.
    const int first_x = parity == 0 ? 2 : 1;
    for (int x = first_x; x <= 15; x += 2) {
      // Seven even columns of 10 cells and eight odd columns of 9 make 70 + 72 = 142, which fills
      // the array exactly.
      for (int y = 3 - first_x; y <= 19; y += 2) {
        order[i++] = Place{x, y};
      }
    }
  }
  return order;
}

constexpr LevelOrder kEvenFirst = MakeOrder(0);
constexpr LevelOrder kOddFirst = MakeOrder(1);

}  // namespace

int LevelsInPlay(GameType game_type) { return game_type == GameType::kStandard ? 1 : kLevels; }

bool Board::Set(const CellRef& cell, int value) {
  if (!IsCell(cell) || value < kEmpty || value > kPlayer2) return false;
  cells_[Index(cell.x, cell.y, cell.level)] = static_cast<std::int8_t>(value);
  return true;
}

int StepDown(int x, int y, bool wrap_rule) {
  y += 2;
  // From (8, 19) y becomes 21 and wraps to 1. Without the rule it stays 21, in the margin, where a
  // board reads 0.
  if (y > 19 && wrap_rule) y = (x % 2 != 0) ? 2 : 1;
  return y;
}

int StepUp(int x, int y, bool wrap_rule) {
  y -= 2;
  if (y < 1 && wrap_rule) y = (x % 2 != 0) ? 18 : 19;
  return y;
}

Place Step(Place from, Direction direction, bool wrap_rule) {
  switch (direction) {
    case Direction::kUp:
      return {from.x, StepUp(from.x, from.y, wrap_rule)};
    case Direction::kDown:
      return {from.x, StepDown(from.x, from.y, wrap_rule)};
    case Direction::kUpperLeft:
      return {from.x - 1, from.y - 1};
    case Direction::kUpperRight:
      return {from.x + 1, from.y - 1};
    case Direction::kLowerRight:
      return {from.x + 1, from.y + 1};
    case Direction::kLowerLeft:
      return {from.x - 1, from.y + 1};
  }
  return from;
}

const LevelOrder& EvenFirstOrder() { return kEvenFirst; }
const LevelOrder& OddFirstOrder() { return kOddFirst; }

PieceCounts CountPieces(const Board& board, GameType game_type) {
  PieceCounts counts;
  const int levels = LevelsInPlay(game_type);
  for (const Place& p : EvenFirstOrder()) {
    for (int level = 1; level <= levels; ++level) {
      const int value = board.At(p.x, p.y, level);
      if (value == kPlayer1) ++counts.player1;
      if (value == kPlayer2) ++counts.player2;
    }
  }
  return counts;
}

}  // namespace qv
