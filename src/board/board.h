#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qv {

// A cell of the three-level board: x is the column of hexagons (1..15), y the position down the
// column in half-hexagon steps (1..19), level the board (1..3); kNoCell below is none.
struct CellRef {
  int x = 0;
  int y = 0;
  int level = 0;
  friend bool operator==(const CellRef&, const CellRef&) = default;
};

// A place (x, y) that names the same spot on each of the three levels.
struct Place {
  int x = 0;
  int y = 0;
  friend bool operator==(const Place&, const Place&) = default;
};

// The game type setting. The settings record may hold any 16-bit value; every value other than
// Standard and Multi level interactive plays as "3 Level": three independent boards.
enum class GameType : std::int16_t { kStandard = 1, kMultiLevel = 2, kThreeLevel = 3 };

// Where a turn without a move is recorded, and what a chooser answers when it has no move: no cell.
inline constexpr CellRef kNoCell = {0, 0, 0};

inline constexpr int kCellsPerLevel = 142;
inline constexpr int kLevels = 3;
inline constexpr int kEmpty = 0;
inline constexpr int kPlayer1 = 1;
inline constexpr int kPlayer2 = 2;

// 1 in a Standard game, 3 otherwise: the levels 1..LevelsInPlay() take part in the game.
int LevelsInPlay(GameType game_type);

// True for the 142 places of a level: x 1..15, y 1..19, x + y odd.
constexpr bool IsCell(int x, int y) {
  return x >= 1 && x <= 15 && y >= 1 && y <= 19 && (x + y) % 2 != 0;
}
constexpr bool IsCell(const CellRef& cell) {
  return IsCell(cell.x, cell.y) && cell.level >= 1 && cell.level <= kLevels;
}

// The playing position. Every element that is not a cell belongs to a zero margin wide enough
// (three columns and four half-steps beyond the grid) that each walk of the rules stops on a 0
// inside the array. Set() refuses anything but 0, 1 or 2 on a cell, so the margin stays 0 and no
// other value can ever reach the rules.
class Board {
 public:
  static constexpr int kMinX = -3;
  static constexpr int kMaxX = 19;
  static constexpr int kMinY = -3;
  static constexpr int kMaxY = 23;

  static constexpr bool InArray(int x, int y, int level) {
    return x >= kMinX && x <= kMaxX && y >= kMinY && y <= kMaxY && level >= 1 && level <= kLevels;
  }

  // The value at any element of the array, margin included; 0 beyond the array as well, so a
  // stray coordinate reads an empty place instead of foreign memory.
  int At(int x, int y, int level) const {
    return InArray(x, y, level) ? cells_[Index(x, y, level)] : kEmpty;
  }
  int At(const CellRef& cell) const { return At(cell.x, cell.y, cell.level); }

  // Writes a cell; returns false and writes nothing for a non-cell or a value other than 0..2.
  bool Set(const CellRef& cell, int value);

  // Clears all three levels, margin included.
  void Clear() { cells_.fill(kEmpty); }

  friend bool operator==(const Board&, const Board&) = default;

 private:
  static constexpr int kWidth = kMaxX - kMinX + 1;
  static constexpr int kHeight = kMaxY - kMinY + 1;

  static constexpr int Index(int x, int y, int level) {
    return (x - kMinX) + kWidth * ((y - kMinY) + kHeight * (level - 1));
  }

  static constexpr std::size_t kElements = std::size_t{kWidth} * kHeight * kLevels;

  std::array<std::int8_t, kElements> cells_{};
};

// The six directions of the plane, in the order in which the rules try them.
enum class Direction { kUp, kDown, kUpperLeft, kUpperRight, kLowerRight, kLowerLeft };
inline constexpr std::array<Direction, 6> kPlaneDirections = {
    Direction::kUp,         Direction::kDown,       Direction::kUpperLeft,
    Direction::kUpperRight, Direction::kLowerRight, Direction::kLowerLeft};

// y + 2; with the wrap rule a step past the bottom of column x lands on its top cell.
int StepDown(int x, int y, bool wrap_rule);
// y - 2; with the wrap rule a step past the top of column x lands on its bottom cell.
int StepUp(int x, int y, bool wrap_rule);

// One step from a place in a plane direction. Only up and down wrap; the diagonals run off the
// grid into the margin.
Place Step(Place from, Direction direction, bool wrap_rule);

// A line of the Multi level interactive game from a cell on an outer level through (x + dx,
// y + dy) on level 2 to (x + 2 dx, y + 2 dy) on the other outer level. It never wraps.
struct CrossLine {
  int dx = 0;
  int dy = 0;
};
inline constexpr std::array<CrossLine, 7> kCrossLines = {
    {{0, 0}, {0, 2}, {0, -2}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}}};

// Level 3 seen from level 1 and level 1 seen from level 3.
constexpr int OtherOuterLevel(int level) { return level == 1 ? 3 : 1; }

// The two walks over the 142 cells of a level. First-found tie-breaks and file layouts depend on
// which one a user takes, so each user names its order.
using LevelOrder = std::array<Place, kCellsPerLevel>;
// Even columns first (x 2..14, y 1..19), then odd columns (x 1..15, y 2..18).
const LevelOrder& EvenFirstOrder();
// Odd columns first, then even columns: the order of the board setup files.
const LevelOrder& OddFirstOrder();

// The running scores: pieces of each player over the levels in play.
struct PieceCounts {
  int player1 = 0;
  int player2 = 0;
  friend bool operator==(const PieceCounts&, const PieceCounts&) = default;
};
PieceCounts CountPieces(const Board& board, GameType game_type);

}  // namespace qv
