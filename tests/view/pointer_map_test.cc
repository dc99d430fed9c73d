/*
 * Checks the mapping between pointer pixels and grid cells in screen modes 12 and 9, in both
 * directions. A table of points pins the edges of the rectangles that PointerToCell tests, and a
 * sweep feeds the centres from CellCentre back through it. The CellToward tests for the grid steps
 * start from those centres too, so a wrong centre can fail them as well. Cells exist only where x
 * + y is odd, and a point on no cell is expected as column 0, row 0.
 */
#include "view/pointer_map.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>

namespace qv {
namespace {

struct PointCase {
  int mode;
  int x, y;
  int cell_x, cell_y;
  const char* what;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PointCase; without it a failing case would be shown as raw bytes.
void PrintTo(const PointCase& c, std::ostream* os) {
  *os << "mode " << c.mode << " (" << c.x << ", " << c.y << "): " << c.what;
}

class PointerToCellTest : public ::testing::TestWithParam<PointCase> {};

TEST_P(PointerToCellTest, MapsThePointToItsCellOrToNone) {
  const PointCase& c = GetParam();
  // The level plays no part in the hit but must come back unchanged, even without a cell: (52, 31)
  // gives {0, 0, 4} at level 4.
  for (int level : {0, 2, 4}) {
    const CellRef cell = PointerToCell(c.mode, c.x, c.y, level);
    EXPECT_EQ(cell, (CellRef{c.cell_x, c.cell_y, level})) << c.what << " at level " << level;
  }
}

// Edges are tested by neighbouring pixels: in mode 12 column 15 ends at 38 * 15 + 33 = 603, so 603
// hits and 604 misses. In mode 9 row 1 begins at 14 - 2 = 12, so y = 11 falls in row 0.
INSTANTIATE_TEST_SUITE_P(
    Points, PointerToCellTest,
    ::testing::Values(
        // 640x480: a cell is hit by x 38x-4..38x+33, y 19y-6..19y+12.
        PointCase{12, 52, 42, 1, 2, "middle of (1, 2)"},
        PointCase{12, 318, 175, 8, 9, "middle of (8, 9)"},
        PointCase{12, 290, 175, 0, 0, "left corner of (8, 9): (7, 9) is no cell"},
        PointCase{12, 52, 32, 1, 2, "top row of the rectangle of (1, 2)"},
        PointCase{12, 52, 31, 0, 0, "just above it: (1, 1) is no cell"},
        PointCase{12, 52, 50, 1, 2, "bottom row of the rectangle of (1, 2)"},
        PointCase{12, 52, 51, 0, 0, "just below it: (1, 3) is no cell"},
        PointCase{12, 603, 40, 15, 2, "right edge of column 15"},
        PointCase{12, 604, 40, 0, 0, "right of column 15"},
        PointCase{12, 566, 345, 15, 18, "left edge of (15, 18)"},
        PointCase{12, 565, 345, 0, 0, "left of it: (14, 18) is no cell"},
        PointCase{12, 300, 373, 8, 19, "bottom row of (8, 19)"},
        PointCase{12, 300, 374, 0, 0, "y = 20 under the last row"},
        PointCase{12, 320, 460, 0, 0, "over the button bar"},
        PointCase{12, 10, 200, 0, 0, "smallest reachable x gives column 0"},
        // 640x350: x 38x-10..38x+27, y 14y-2..14y+11.
        PointCase{9, 46, 31, 1, 2, "middle of (1, 2)"},
        PointCase{9, 46, 255, 1, 18, "middle of (1, 18)"},
        PointCase{9, 84, 269, 2, 19, "middle of (2, 19)"},
        PointCase{9, 84, 277, 2, 19, "bottom row of (2, 19)"},
        PointCase{9, 84, 278, 0, 0, "y = 20"}, PointCase{9, 66, 12, 2, 1, "top row of (2, 1)"},
        PointCase{9, 66, 11, 0, 0, "just above it: y = 0"},
        PointCase{9, 597, 30, 15, 2, "right edge of column 15"},
        PointCase{9, 598, 30, 0, 0, "right of column 15"},
        PointCase{9, 300, 175, 0, 0, "(8, 12) is no cell"},
        PointCase{9, 320, 340, 0, 0, "over the button bar"},
        PointCase{9, 10, 100, 0, 0, "smallest reachable x gives column 0"},
        // Positions no pointer range allows still map to no cell rather than wrap around.
        PointCase{12, -40, -30, 0, 0, "above and left of the screen"},
        PointCase{9, INT_MAX, INT_MAX, 0, 0, "largest position"},
        PointCase{12, INT_MIN, 42, 0, 0, "smallest position"}));

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST(CellCentreTest, EveryCellsCentreMapsBackToIt) {
  for (int mode : {12, 9}) {
    for (int x = 1; x <= 15; ++x) {
      for (int y = 1; y <= 19; ++y) {
        // Cells lie like one colour of a chessboard: (1, 2) and (2, 1) exist, (1, 1) does not,
        // which leaves 142 of the 285 places.
        if ((x + y) % 2 == 0) continue;
        const CellCentrePixel c = CellCentre(mode, x, y);
        // Two pixels off in any direction still hit the cell: the centre is well inside.
        for (int dx : {-2, 0, 2}) {
          for (int dy : {-2, 0, 2}) {
            EXPECT_EQ(PointerToCell(mode, c.x + dx, c.y + dy, 1), (CellRef{x, y, 1}))
                << mode << ": " << x << "," << y;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// From a centre, the rows above and below in the next column are equally far, so a sideways step
// needs a rule: rows 8 and 9 form a pair, as do 18 and 19, and the step stays within it. Row 1 can
// only go to row 2. With no cell in the arrow's direction, the starting cell is returned.
TEST(CellTowardTest, StepsAlongTheGridAndStopsAtItsEdges) {
  const struct {
    int from_x, from_y;
    GridStep step;
    int to_x, to_y;
    const char* what;
  } cases[] = {
      {7, 8, GridStep::kUp, 7, 6, "up the column"},
      {7, 8, GridStep::kDown, 7, 10, "down the column"},
      {7, 8, GridStep::kRight, 8, 9, "right from an even row: down to the odd row of its pair"},
      {8, 9, GridStep::kRight, 9, 8, "right from an odd row: up to the even row of its pair"},
      {8, 9, GridStep::kLeft, 7, 8, "left comes back the way right went"},
      {2, 1, GridStep::kUp, 2, 1, "nothing above the top row"},
      {1, 18, GridStep::kDown, 1, 18, "nothing below (1, 18)"},
      {1, 2, GridStep::kLeft, 1, 2, "nothing left of column 1"},
      {15, 2, GridStep::kRight, 15, 2, "nothing right of column 15"},
      {2, 1, GridStep::kRight, 3, 2, "from the top row only down"},
      {1, 18, GridStep::kRight, 2, 19, "(1, 18) keeps its pair of rows"},
      {2, 19, GridStep::kRight, 3, 18, "from the bottom row only up"},
  };
  for (int mode : {12, 9}) {
    for (const auto& c : cases) {
      const CellCentrePixel at = CellCentre(mode, c.from_x, c.from_y);
      EXPECT_EQ(CellToward(mode, at.x, at.y, c.step), (CellRef{c.to_x, c.to_y, 0}))
          << mode << ": " << c.what;
    }
  }
}

TEST(CellTowardTest, APointerOffTheCentreStepsToTheNearerCellAcross) {
  // Three pixels below the middle of (7, 8): of (8, 7) and (8, 9) the lower is nearer.
  const CellCentrePixel at = CellCentre(12, 7, 8);
  EXPECT_EQ(CellToward(12, at.x, at.y + 3, GridStep::kRight), (CellRef{8, 9, 0}));
  // From the exact centre the pair of rows would lead to (8, 9); here (8, 7) wins, so distance
  // counts before the pair.
  EXPECT_EQ(CellToward(12, at.x, at.y - 3, GridStep::kRight), (CellRef{8, 7, 0}));
}

// Pixel (320, 240) lies in the rectangle of (8, 12), which is no cell; that rectangle ends at y =
// 19 * 12 + 12 = 240, so (8, 13) starts one pixel lower and is nearest.
TEST(CellTowardTest, APointerOnNoCellStepsOntoTheNearestWhateverTheArrow) {
  const struct {
    int mode, x, y;
    int to_x, to_y;
    const char* what;
  } cases[] = {
      {12, 320, 240, 8, 13, "the middle of the screen, between cells"},
      {12, 320, 450, 8, 19, "over the button bar"},
      {12, 0, 0, 1, 2, "the top left corner"},
      {9, 639, 0, 15, 2, "the top right corner at 640x350"},
  };
  for (const auto& c : cases) {
    for (GridStep step : {GridStep::kUp, GridStep::kDown, GridStep::kLeft, GridStep::kRight}) {
      EXPECT_EQ(CellToward(c.mode, c.x, c.y, step), (CellRef{c.to_x, c.to_y, 0})) << c.what;
    }
  }
}

}  // namespace
}  // namespace qv
