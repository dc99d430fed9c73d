/*
 * Pins the geometry and storage of the board: the two visiting orders, the steps between cells,
 * the margin around the grid, and the writing and counting of pieces. Cells are the pairs with x
 * from 1 to 15, y from 1 to 19 and x + y odd. Several tests use EvenFirstOrder as their list of
 * cells, so they lean on the order test: a cell missing from that list would go unchecked in them
 * too.
 */
#include "board/board.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "fixtures.h"

namespace qv {
namespace {

using testing::BoardWith;

TEST(LevelOrderTest, EachOrderVisitsEveryCellOnceInItsColumnOrder) {
  for (const LevelOrder* order : {&EvenFirstOrder(), &OddFirstOrder()}) {
    std::set<std::pair<int, int>> seen;
    for (const Place& p : *order) {
      EXPECT_TRUE(IsCell(p.x, p.y)) << p.x << "," << p.y;
      seen.insert({p.x, p.y});
    }
    // The set drops duplicates, so a repeated cell cannot make up for a missing one. 142 is 7 even
    // columns of 10 cells plus 8 odd columns of 9.
    EXPECT_EQ(seen.size(), 142u);
  }
  const LevelOrder& even = EvenFirstOrder();
  const LevelOrder& odd = OddFirstOrder();
  EXPECT_EQ(even[0], (Place{2, 1}));
  EXPECT_EQ(even[1], (Place{2, 3}));
  EXPECT_EQ(even[69], (Place{14, 19}));
  EXPECT_EQ(even[70], (Place{1, 2}));
  EXPECT_EQ(even[141], (Place{15, 18}));
  EXPECT_EQ(odd[0], (Place{1, 2}));
  EXPECT_EQ(odd[71], (Place{15, 18}));
  EXPECT_EQ(odd[72], (Place{2, 1}));
  EXPECT_EQ(odd[141], (Place{14, 19}));
  // The saved game writes the layout-1 pieces at these positions of its cell lines.
  EXPECT_EQ(even[34], (Place{8, 9}));
  EXPECT_EQ(even[35], (Place{8, 11}));
  // Odd columns start at index 70; columns 1, 3 and 5 take 27 more and y = 10 is at offset 4,
  // which makes 101.
  EXPECT_EQ(even[101], (Place{7, 10}));
  EXPECT_EQ(even[110], (Place{9, 10}));
}

TEST(StepTest, VerticalStepsAtTheColumnEnds) {
  struct Case {
    bool down;
    int x;
    int y;
    bool wrap;
    int expected;
  };
  const Case cases[] = {
      {true, 3, 18, true, 2},   {true, 4, 19, true, 1},   {false, 3, 2, true, 18},
      {false, 4, 1, true, 19},  {true, 3, 18, false, 20}, {true, 4, 19, false, 21},
      {false, 3, 2, false, 0},  {false, 4, 1, false, -1}, {true, 3, 10, true, 12},
      {false, 4, 11, false, 9},
  };
  // Every cell is occupied, so a 0 read after stepping off the grid can only come from the margin,
  // not from an empty cell.
  const Board full = [] {
    Board b;
    for (int level = 1; level <= 3; ++level) {
      for (const Place& p : EvenFirstOrder()) b.Set({p.x, p.y, level}, 1);
    }
    return b;
  }();
  for (const Case& c : cases) {
    const int y = c.down ? StepDown(c.x, c.y, c.wrap) : StepUp(c.x, c.y, c.wrap);
    EXPECT_EQ(y, c.expected) << (c.down ? "down" : "up") << " from " << c.x << "," << c.y;
    if (!c.wrap && !IsCell(c.x, y)) {
      EXPECT_EQ(full.At(c.x, y, 1), 0);
    }
  }
}

TEST(StepTest, WithTheWrapRuleEveryColumnIsARingOfItsCells) {
  for (int x = 1; x <= 15; ++x) {
    const int top = x % 2 != 0 ? 2 : 1;
    const int ring = x % 2 != 0 ? 9 : 10;
    int down = top;
    int up = top;
    for (int i = 1; i <= ring; ++i) {
      down = StepDown(x, down, true);
      up = StepUp(x, up, true);
      ASSERT_TRUE(IsCell(x, down) && IsCell(x, up)) << "column " << x << " step " << i;
      // Being back at the start on the last step and not before means that the walk met each cell
      // of the column: 9 in an odd column, 10 in an even one.
      EXPECT_EQ(down == top, i == ring);
      EXPECT_EQ(up == top, i == ring);
    }
  }
}

// The wrap rule is on in each call, yet the places returned are no cells, such as (16, 19) from
// (15, 18).
TEST(StepTest, DiagonalsNeverWrap) {
  EXPECT_EQ(Step({1, 2}, Direction::kUpperLeft, true), (Place{0, 1}));
  EXPECT_EQ(Step({15, 18}, Direction::kLowerRight, true), (Place{16, 19}));
  EXPECT_EQ(Step({2, 19}, Direction::kLowerLeft, true), (Place{1, 20}));
  EXPECT_EQ(Step({2, 1}, Direction::kUpperRight, true), (Place{3, 0}));
}

TEST(BoardTest, TheWidestReachOfTheRulesStaysInsideTheArray) {
  // The far cells of the corner CrossLines named in the game's rules.
  EXPECT_TRUE(Board::InArray(-1, 0, 3));
  EXPECT_TRUE(Board::InArray(17, 22, 1));
  EXPECT_TRUE(Board::InArray(2, -3, 3));
  EXPECT_TRUE(Board::InArray(2, 23, 3));
  // And every step any rule takes from any cell: the plane directions and both ends of each
  // CrossLine; a walk leaves the grid by one of these and stops on the 0 it finds there.
  for (const Place& p : EvenFirstOrder()) {
    for (Direction d : kPlaneDirections) {
      const Place q = Step(p, d, false);
      EXPECT_TRUE(Board::InArray(q.x, q.y, 1)) << p.x << "," << p.y;
    }
    for (const CrossLine& line : kCrossLines) {
      // The far end lies two steps out: from (2, 19) a step with dy = 2 would reach y = 23, the
      // row checked by name above.
      EXPECT_TRUE(Board::InArray(p.x + 2 * line.dx, p.y + 2 * line.dy, 1))
          << p.x << "," << p.y << " line " << line.dx << "," << line.dy;
    }
  }
}

TEST(BoardTest, SetWritesOnlyCellValuesOnCells) {
  struct Case {
    CellRef cell;
    int value;
    bool written;
  };
  const Case cases[] = {
      {{1, 2, 1}, 2, true},   {{14, 19, 3}, 1, true}, {{1, 2, 1}, 0, true},
      {{1, 1, 1}, 1, false},  // x + y even
      {{0, 1, 1}, 1, false},  // margin column
      {{16, 1, 1}, 1, false}, {{2, 21, 1}, 1, false}, {{1, 2, 0}, 1, false},
      {{1, 2, 4}, 1, false},  {{1, 2, 1}, 3, false},  {{1, 2, 1}, -1, false},
  };
  for (const Case& c : cases) {
    // Built anew for each case, with a piece already on it, so that a refused write which altered
    // that piece would show against the copy.
    Board board = BoardWith({{1, 2, 1, 1}});
    const Board before = board;
    EXPECT_EQ(board.Set(c.cell, c.value), c.written) << c.cell.x << "," << c.cell.y;
    if (c.written) {
      EXPECT_EQ(board.At(c.cell), c.value);
    } else {
      EXPECT_EQ(board, before);
    }
  }
  EXPECT_EQ(Board().At(100, -50, 7), 0);
}

TEST(CountPiecesTest, CountsTheLevelsInPlay) {
  Board full;
  for (int level = 1; level <= 3; ++level) {
    // Level 2 gets the other player's pieces, so the totals tell which levels were counted: level
    // 1 alone gives 142 and 0, all three give 2 * 142 = 284 and 142.
    for (const Place& p : EvenFirstOrder()) full.Set({p.x, p.y, level}, level == 2 ? 2 : 1);
  }
  struct Case {
    Board board;
    GameType game_type;
    PieceCounts expected;
  };
  const Case cases[] = {
      {Board(), GameType::kStandard, {0, 0}},
      {testing::StandardLayout1(), GameType::kStandard, {2, 2}},
      {full, GameType::kStandard, {142, 0}},
      {full, GameType::kMultiLevel, {284, 142}},
      {full, GameType::kThreeLevel, {284, 142}},
      {testing::ThreeLevelLayout(), GameType::kMultiLevel, {6, 6}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CountPieces(c.board, c.game_type), c.expected)
        << "game type " << static_cast<int>(c.game_type);
  }
}

}  // namespace
}  // namespace qv
