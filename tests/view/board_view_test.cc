// The board's picture, checked pixel by pixel against the grid's geometry, on the virtual-time
// backend so that a flash's second passes at once.
#include "view/board_view.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless/headless_backend.h"

namespace qv {
namespace {

// Palette indexes in which pictures are compared. Player colors 10 and 12 differ from grey, white
// and the grid colors named in the cases, so a pixel's value alone tells what drew it.
constexpr int kGrey = 7;
constexpr int kWhite = 15;
constexpr int kP1 = 10;
constexpr int kP2 = 12;

// An offset from a cell's Anchor, not a screen position; dy is negative for the corners above the
// anchor's row.
struct Corner {
  int dx, dy;
};

// The board's figures per mode, written out from the drawing's tables rather than taken from
// the code under test.
struct ModeFigures {
  int mode;
  int board_right, board_bottom;  // filled rectangle from (0, 0)
  // Columns count from 1 but rows from 0 here: anchor_top is one pitch above row 1, so in mode 12
  // row 1 has its anchor at 4 + 19 = 23.
  int anchor_left, anchor_top, pitch;
  int fill_lift;
  // Inclusive limits that Region never steps over. They keep its walk off the white frame, which
  // is not the border color and so would not stop it.
  int inside_left, inside_top, inside_right, inside_bottom;  // within the frame
  // Inclusive bounding box of the grid lines. In mode 12 the right side is column 15's anchor plus
  // the hexagon's width, 24 + 38 * 14 + 57 = 613, and the bottom is row 19's anchor plus 19, 365 +
  // 19 = 384.
  int grid_left, grid_top, grid_right, grid_bottom;
  // Each hexagon's corners run from the left one over the top to the right one and back along the
  // bottom. The three hexagons share a centre and leave gaps of 9 pixels between their left
  // corners, which is where FillPoint aims.
  Corner outer[6], middle[6], inner[6];
};

const ModeFigures kWide = {
    .mode = 12,
    .board_right = 639,
    .board_bottom = 388,
    .anchor_left = 24,
    .anchor_top = 4,
    .pitch = 19,
    .fill_lift = 0,
    .inside_left = 3,
    .inside_top = 3,
    .inside_right = 636,
    .inside_bottom = 385,
    .grid_left = 24,
    .grid_top = 4,
    .grid_right = 613,
    .grid_bottom = 384,
    .outer = {{0, 0}, {19, -19}, {38, -19}, {57, 0}, {38, 19}, {19, 19}},
    .middle = {{9, 0}, {22, -13}, {35, -13}, {48, 0}, {35, 13}, {22, 13}},
    .inner = {{18, 0}, {25, -7}, {32, -7}, {39, 0}, {32, 7}, {25, 7}},
};
const ModeFigures kNarrow = {
    .mode = 9,
    .board_right = 638,
    .board_bottom = 284,
    .anchor_left = 20,
    .anchor_top = 3,
    .pitch = 14,
    .fill_lift = 1,
    .inside_left = 1,
    .inside_top = 1,
    .inside_right = 638,
    .inside_bottom = 284,
    .grid_left = 20,
    .grid_top = 3,
    .grid_right = 604,
    .grid_bottom = 283,
    .outer = {{0, 0}, {14, -14}, {38, -14}, {52, 0}, {38, 14}, {14, 14}},
    .middle = {{9, 0}, {19, -10}, {34, -10}, {44, 0}, {34, 10}, {19, 10}},
    .inner = {{18, 0}, {23, -5}, {30, -5}, {35, 0}, {30, 5}, {23, 5}},
};

// Any mode but 9 gets the wide figures, so a test with a new mode needs its own table and a case
// here.
const ModeFigures& FiguresOf(int mode) { return mode == 9 ? kNarrow : kWide; }

struct Point {
  int x, y;
};

// The left corner of the cell's outer hexagon. Cell (8, 9) in mode 12 gives 24 + 38 * 7 = 290 and
// 4 + 19 * 9 = 175.
Point Anchor(const ModeFigures& m, int x, int y) {
  return {m.anchor_left + 38 * (x - 1), m.anchor_top + m.pitch * y};
}

// Levels 1, 2 and 3 lie 3, 13 and 23 pixels right of the anchor. With the hexagons' left corners
// at 0, 9 and 18, each point falls just inside its own hexagon and outside the next one. Nothing
// checks the level, so callers pass 1 to 3.
Point FillPoint(const ModeFigures& m, int x, int y, int level) {
  Point a = Anchor(m, x, y);
  return {a.x + 3 + 10 * (level - 1), a.y - m.fill_lift};
}

bool ThreeLevels(GameType type) { return type != GameType::kStandard; }

// A position that puts every value on every level somewhere and differs between neighbours and
// between the levels of one cell.
Board Pattern() {
  // Positions that are no cell are set as well; ExpectRegionsShow never looks at them. As an
  // example, (3, 4) on level 2 gets (3 + 8 + 2) % 3 = 1, player 1.
  Board board;
  for (int x = 1; x <= 15; ++x) {
    for (int y = 1; y <= 19; ++y) {
      for (int level = 1; level <= 3; ++level) board.Set({x, y, level}, (x + 2 * y + level) % 3);
    }
  }
  return board;
}

// Keeps the last picture presented, so that a test sees what the screen showed during a pause.
class RecordingBackend : public HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;
  void Present(const Frame& frame) override {
    // The pixels are copied because the frame only points at them. Each call replaces the last
    // copy, so a repaint that has not been presented yet does not show up here.
    presented.assign(frame.pixels, frame.pixels + static_cast<size_t>(frame.width) * frame.height);
    HeadlessBackend::Present(frame);
  }
  std::vector<std::uint8_t> presented;
};

class ViewTest : public ::testing::Test {
 protected:
  // Builds the whole setup in the order it depends on: script, backend, platform, mode, then mouse
  // and pointer. A failed ASSERT here leaves only this function, not the calling test. Game type
  // and grid color stay at their defaults for the test to set before it draws.
  void Start(int mode, const std::string& script_text = "wait 60000\n") {
    Script script;
    std::string error;
    ASSERT_TRUE(ParseScript(script_text, script, error)) << error;
    backend_ = std::make_unique<RecordingBackend>(std::move(script), log_);
    platform_ = std::make_unique<Platform>(*backend_);
    platform_->SetGraphicsMode(mode);
    ASSERT_EQ(platform_->MouseReset(), 2);
    // One ShowPointer after the reset brings the visibility to 0, the level from which the tests
    // count their hides.
    platform_->ShowPointer();
    platform_->RegisterTickHandler([this] { ++ticks_; });
    look_.screen_mode = mode;
    look_.player1_color = kP1;
    look_.player2_color = kP2;
  }

  const Framebuffer& Fb() { return platform_->framebuffer(); }
  int Pixel(Point p) { return Fb().Pixel(p.x, p.y); }
  // A copy, so drawing done later does not alter it and two moments can be compared.
  std::vector<std::uint8_t> Snapshot() {
    const Framebuffer& f = Fb();
    return {f.pixels(), f.pixels() + static_cast<size_t>(f.width()) * f.height()};
  }

  // The pixels 4-connected to `from` inside the frame without crossing `border`: what a fill
  // from there may reach.
  std::vector<Point> Region(const std::vector<std::uint8_t>& pixels, Point from, int border) {
    const ModeFigures& m = FiguresOf(look_.screen_mode);
    const int width = Fb().width();
    std::vector<bool> seen(pixels.size(), false);
    std::vector<Point> region, stack{from};
    // A pixel is marked when it is pushed, not when it is popped, so none enters the stack or the
    // result twice. The start itself is not tested against the border or the frame; it has to be a
    // proper inside point.
    seen[from.y * width + from.x] = true;
    while (!stack.empty()) {
      Point p = stack.back();
      stack.pop_back();
      region.push_back(p);
      for (Point n :
           {Point{p.x - 1, p.y}, Point{p.x + 1, p.y}, Point{p.x, p.y - 1}, Point{p.x, p.y + 1}}) {
        // This test comes before the index is formed, so a neighbour beyond the limits is never
        // looked up in the arrays.
        if (n.x < m.inside_left || n.y < m.inside_top || n.x > m.inside_right ||
            n.y > m.inside_bottom) {
          continue;
        }
        size_t i = static_cast<size_t>(n.y) * width + n.x;
        if (seen[i] || pixels[i] == border) continue;
        seen[i] = true;
        stack.push_back(n);
      }
    }
    return region;
  }

  // Every region of the levels in play is entirely the color of its value, no two fill points
  // share a region, and the board around the grid is still grey.
  void ExpectRegionsShow(const Board& board) {
    const ModeFigures& m = FiguresOf(look_.screen_mode);
    // The picture holds only the low four bits of the grid color, so the border has to be masked
    // the same way: a grid color of 25 is looked for as 9.
    const int border = look_.grid_color & 15;
    const int width = Fb().width();
    const std::vector<std::uint8_t> pixels = Snapshot();
    // The id of the cell whose region claimed a pixel, -1 while unclaimed. Levels of one cell
    // share the id, yet a leak between them is still caught, because the next fill point must be
    // unclaimed before its own walk starts.
    std::vector<int> owner(pixels.size(), -1);
    const int colors[3] = {kGrey, look_.player1_color, look_.player2_color};
    const int levels = ThreeLevels(look_.game_type) ? 3 : 1;
    int id = 0;
    for (int x = 1; x <= 15; ++x) {
      // Cells are the positions whose x + y is odd: odd columns start at row 2, even ones at row
      // 1. Eight odd columns of 9 cells and seven even ones of 10 make the 142 expected below.
      for (int y = 1 + x % 2; y <= 19; y += 2, ++id) {
        for (int level = 1; level <= levels; ++level) {
          const Point f = FillPoint(m, x, y, level);
          ASSERT_EQ(owner[f.y * width + f.x], -1)
              << "cell " << x << "," << y << " level " << level << " shares a region";
          const int expected = colors[board.At(x, y, level)];
          // Wrong pixels are counted and asserted once per region, so a bad fill gives one failure
          // instead of one for each pixel.
          int wrong = 0;
          for (Point p : Region(pixels, f, border)) {
            owner[p.y * width + p.x] = id;
            wrong += pixels[p.y * width + p.x] != expected;
          }
          ASSERT_EQ(wrong, 0) << "cell " << x << "," << y << " level " << level;
        }
        if (levels == 1) {
          // The Standard game's one hexagon takes the level 1 color where levels 2 and 3
          // would otherwise show.
          for (int level = 2; level <= 3; ++level) {
            const Point f = FillPoint(m, x, y, level);
            ASSERT_EQ(owner[f.y * width + f.x], id);
          }
        }
      }
    }
    EXPECT_EQ(id, 142);
    // The start (10, 100) lies left of the grid in both modes. A pixel that is reached from there
    // and also has an owner means that a gap in an outer hexagon joins a cell to the surrounding
    // board.
    int outside_wrong = 0, outside_claimed = 0;
    for (Point p : Region(pixels, {10, 100}, border)) {
      outside_wrong += pixels[p.y * width + p.x] != kGrey;
      outside_claimed += owner[p.y * width + p.x] != -1;
    }
    EXPECT_EQ(outside_wrong, 0);
    EXPECT_EQ(outside_claimed, 0);
  }

  // Declared before the backend that writes to it, as the backend is before the platform that uses
  // it. Members are destroyed in reverse, so each user goes before what it depends on.
  std::ostringstream log_;
  std::unique_ptr<RecordingBackend> backend_;
  std::unique_ptr<Platform> platform_;
  BoardLook look_;
  int ticks_ = 0;
};

struct LookCase {
  int mode;
  GameType type;
  int grid;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing case with it instead of
// its raw bytes.
void PrintTo(const LookCase& c, std::ostream* os) {
  *os << "mode " << c.mode << ", game type " << static_cast<int>(c.type) << ", grid " << c.grid;
}

// GoogleTest needs names that are unique and made of letters, digits or underscores. The type's
// number indexes kTypes, so a change to the enumerators' order has to be followed there.
std::string LookName(const ::testing::TestParamInfo<LookCase>& info) {
  static const char* const kTypes[] = {"", "Standard", "MultiLevel", "ThreeLevel"};
  return "Mode" + std::to_string(info.param.mode) + kTypes[static_cast<int>(info.param.type)] +
         "Grid" + std::to_string(info.param.grid);
}

class LookTest : public ViewTest, public ::testing::WithParamInterface<LookCase> {
 protected:
  void SetUp() override {
    Start(GetParam().mode);
    look_.game_type = GetParam().type;
    look_.grid_color = GetParam().grid;
  }
};

TEST_P(LookTest, GridFrameAndBackground) {
  const ModeFigures& m = FiguresOf(look_.screen_mode);
  const int grid = look_.grid_color;
  DrawGrid(*platform_, look_);

  const bool wide = m.mode == 12;
  // The corners are inclusive. An ASSERT inside the lambda ends only that call, and the test goes
  // on.
  auto frame = [&](int x1, int y1, int x2, int y2) {
    for (int x = x1; x <= x2; ++x) {
      ASSERT_EQ(Fb().Pixel(x, y1), kWhite) << x;
      ASSERT_EQ(Fb().Pixel(x, y2), kWhite) << x;
    }
    for (int y = y1; y <= y2; ++y) {
      ASSERT_EQ(Fb().Pixel(x1, y), kWhite) << y;
      ASSERT_EQ(Fb().Pixel(x2, y), kWhite) << y;
    }
  };
  if (wide) {
    frame(0, 0, 639, 388);
    frame(2, 2, 637, 386);
    EXPECT_EQ(Fb().Pixel(1, 200), kGrey);  // between the two outlines
    EXPECT_EQ(Fb().Pixel(320, 387), kGrey);
  } else {
    frame(0, 0, 639, 285);
  }
  // The first row below the picture must be untouched. In mode 12 the filled rectangle holds the
  // frame, so that is row 389; in mode 9 the frame runs one pixel beyond the fill, at row 285, so
  // it is row 286.
  for (int x = 0; x < 640; ++x) ASSERT_EQ(Fb().Pixel(x, m.board_bottom + (wide ? 1 : 2)), 0) << x;

  // Nothing but grey, frame and grid; the grid exactly spans the outermost hexagons.
  int left = 640, top = 480, right = -1, bottom = -1;
  for (int y = 0; y <= m.board_bottom; ++y) {
    for (int x = 0; x <= m.board_right; ++x) {
      const int c = Fb().Pixel(x, y);
      // The grid color is tested first, so a case with grid 7 or 15 would count background or
      // frame as grid and spoil the box.
      if (c == grid) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      } else {
        ASSERT_TRUE(c == kGrey || c == kWhite) << x << "," << y << " is " << c;
      }
    }
  }
  EXPECT_EQ(left, m.grid_left);
  EXPECT_EQ(top, m.grid_top);
  EXPECT_EQ(right, m.grid_right);
  EXPECT_EQ(bottom, m.grid_bottom);

  // A Standard game draws the outer hexagon alone, so the places of the middle and inner corners
  // stay grey.
  const int inner_color = ThreeLevels(look_.game_type) ? grid : kGrey;
  for (Point cell : {Point{1, 2}, Point{2, 1}, Point{8, 9}, Point{15, 18}, Point{14, 19}}) {
    const Point a = Anchor(m, cell.x, cell.y);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(Pixel({a.x + m.outer[i].dx, a.y + m.outer[i].dy}), grid)
          << "outer corner " << i << " of " << cell.x << "," << cell.y;
      EXPECT_EQ(Pixel({a.x + m.middle[i].dx, a.y + m.middle[i].dy}), inner_color)
          << "middle corner " << i << " of " << cell.x << "," << cell.y;
      EXPECT_EQ(Pixel({a.x + m.inner[i].dx, a.y + m.inner[i].dy}), inner_color)
          << "inner corner " << i << " of " << cell.x << "," << cell.y;
    }
  }
}

TEST_P(LookTest, RepaintFillsEveryRegionWithoutLeaking) {
  const Board board = Pattern();
  // The grid has to come first: its lines are what bounds the fills of DrawPieces.
  DrawGrid(*platform_, look_);
  DrawPieces(*platform_, look_, board);
  ExpectRegionsShow(board);
}

TEST_P(LookTest, GridErasesThePieces) {
  DrawGrid(*platform_, look_);
  DrawPieces(*platform_, look_, Pattern());
  DrawGrid(*platform_, look_);
  ExpectRegionsShow(Board{});
}

// Each mode meets each game type once. The grid colors keep clear of 7, 10, 12 and 15, which the
// pixel checks need for the background, players and frame.
INSTANTIATE_TEST_SUITE_P(
    Looks, LookTest,
    ::testing::Values(LookCase{12, GameType::kStandard, 0}, LookCase{12, GameType::kMultiLevel, 1},
                      LookCase{12, GameType::kThreeLevel, 14}, LookCase{9, GameType::kStandard, 13},
                      LookCase{9, GameType::kMultiLevel, 0}, LookCase{9, GameType::kThreeLevel, 9}),
    LookName);

class ModeTest : public ViewTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override { Start(GetParam()); }
};

TEST_P(ModeTest, CellShowsItsThreeLevelsAsRings) {
  const ModeFigures& m = FiguresOf(GetParam());
  Board board;
  // Level 2 stays empty between two different players, so a fill that crosses either inner line
  // changes a checked pixel.
  board.Set({8, 9, 1}, 1);
  board.Set({8, 9, 3}, 2);
  const Point ring1 = FillPoint(m, 8, 9, 1), ring2 = FillPoint(m, 8, 9, 2),
              core = FillPoint(m, 8, 9, 3);

  look_.game_type = GameType::kMultiLevel;
  DrawGrid(*platform_, look_);
  DrawPieces(*platform_, look_, board);
  EXPECT_EQ(Pixel(ring1), kP1);
  EXPECT_EQ(Pixel(ring2), kGrey);
  EXPECT_EQ(Pixel(core), kP2);
  // The far side of each ring too: the fills go all the way round.
  EXPECT_EQ(Pixel({ring1.x + (GetParam() == 12 ? 51 : 46), ring1.y}), kP1);
  // The offsets mirror the fill points: in mode 12 ring 2 runs from 9 to 48, its fill point is at
  // 13, and 13 + 32 = 45 is three pixels short of the right corner.
  EXPECT_EQ(Pixel({ring2.x + (GetParam() == 12 ? 32 : 28), ring2.y}), kGrey);

  look_.game_type = GameType::kStandard;
  DrawGrid(*platform_, look_);
  DrawPieces(*platform_, look_, board);
  EXPECT_EQ(Pixel(ring1), kP1);
  EXPECT_EQ(Pixel(ring2), kP1);
  EXPECT_EQ(Pixel(core), kP1);
}

TEST_P(ModeTest, FlashWhitensOneRegionForASecondAndRepaintRestoresIt) {
  const ModeFigures& m = FiguresOf(GetParam());
  look_.game_type = GameType::kMultiLevel;
  const Board board = Pattern();
  DrawGrid(*platform_, look_);
  DrawPieces(*platform_, look_, board);
  // Off the whole second, so that a tick would end the pause early if it were allowed to.
  while (backend_->NowMs() < 400) platform_->LeftPresses();
  const std::vector<std::uint8_t> before = Snapshot();
  const std::int64_t start = backend_->NowMs();

  FlashCell(*platform_, look_, board, {3, 4, 2});
  EXPECT_EQ(backend_->NowMs() - start, 1000);
  // The tick that fell due during the second waited for the repaint, and ran after it.
  EXPECT_EQ(ticks_, 1);
  EXPECT_EQ(platform_->pointer_visibility(), 0);
  EXPECT_TRUE(Snapshot() == before) << "the repaint gives the region its color back";

  // What the screen showed during the second: the region white, nothing else changed.
  const std::vector<std::uint8_t> after = backend_->presented;
  std::vector<bool> in_ring(before.size(), false);
  const int width = Fb().width();
  for (Point p : Region(before, FillPoint(m, 3, 4, 2), look_.grid_color)) {
    in_ring[p.y * width + p.x] = true;
  }
  int changed_outside = 0, ring_not_white = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    if (in_ring[i]) {
      ring_not_white += after[i] != kWhite;
    } else {
      changed_outside += after[i] != before[i];
    }
  }
  EXPECT_EQ(ring_not_white, 0);
  EXPECT_EQ(changed_outside, 0);
}

TEST_P(ModeTest, GridColorChangeBoundsTheFills) {
  look_.game_type = GameType::kThreeLevel;
  DrawGrid(*platform_, look_);
  DrawPieces(*platform_, look_, Pattern());

  look_.grid_color = 14;
  DrawGrid(*platform_, look_);
  // A different position, so every region is filled again against the new lines.
  Board moved = Pattern();
  // Each of these differs from Pattern: (8, 9) on level 1 was 27 % 3 = 0, (1, 2) on level 3 was 8
  // % 3 = 2, and (14, 19) on level 2 was 54 % 3 = 0.
  moved.Set({8, 9, 1}, 2);
  moved.Set({1, 2, 3}, 0);
  moved.Set({14, 19, 2}, 1);
  DrawPieces(*platform_, look_, moved);
  ExpectRegionsShow(moved);
  const ModeFigures& m = FiguresOf(GetParam());
  int black = 0;
  for (int y = 0; y <= m.board_bottom; ++y) {
    for (int x = 0; x <= m.board_right; ++x) black += Fb().Pixel(x, y) == 0;
  }
  EXPECT_EQ(black, 0) << "the old grid color is gone";
}

TEST_P(ModeTest, GridColorBeyondFifteenStillBoundsTheFills) {
  // The color defaults file is read unchecked; the lines and the fill border must agree.
  look_.game_type = GameType::kMultiLevel;
  // 25 has 9 in its low four bits, the color expected at the cell's left corner below.
  look_.grid_color = 16 + 9;
  DrawGrid(*platform_, look_);
  DrawPieces(*platform_, look_, Pattern());
  EXPECT_EQ(platform_->errors().last_code(), 0);
  EXPECT_EQ(Pixel(Anchor(FiguresOf(GetParam()), 8, 9)), 9);
  ExpectRegionsShow(Pattern());
}

INSTANTIATE_TEST_SUITE_P(Modes, ModeTest, ::testing::Values(12, 9),
                         [](const auto& info) { return "Mode" + std::to_string(info.param); });

TEST_F(ViewTest, FlashEndsEarlyOnlyForAKey) {
  // The key comes 300 ms into a flash that would otherwise last 1000, and the clock stops exactly
  // there.
  Start(12, "wait 300\nkey x\nwait 60000\n");
  look_.game_type = GameType::kThreeLevel;
  DrawGrid(*platform_, look_);
  FlashCell(*platform_, look_, Pattern(), {8, 9, 3});
  EXPECT_EQ(backend_->NowMs(), 300);
}

class InvalidFlashTest : public ViewTest, public ::testing::WithParamInterface<CellRef> {};

TEST_P(InvalidFlashTest, FillsNothingTakesNoTimeAndRepaints) {
  Start(12);
  look_.game_type = GameType::kMultiLevel;
  const Board board = Pattern();
  DrawGrid(*platform_, look_);
  DrawPieces(*platform_, look_, board);
  const std::vector<std::uint8_t> before = Snapshot();
  platform_->HidePointer();
  platform_->DisableTicks();

  FlashCell(*platform_, look_, board, GetParam());
  EXPECT_EQ(backend_->NowMs(), 0);
  EXPECT_TRUE(Snapshot() == before);
  EXPECT_EQ(platform_->pointer_visibility(), -1) << "the caller's hide is still its own";
  // Enabled ticks end a pause at the next whole second.
  platform_->Pause(3);
  EXPECT_EQ(backend_->NowMs(), 1000);
  EXPECT_EQ(ticks_, 1);
}

// One case has an even x + y; others have level 0 or 4, column 16, row 20 or column -3. Those
// out-of-range positions have an odd x + y, so a parity test alone would let them through.
INSTANTIATE_TEST_SUITE_P(NoRegion, InvalidFlashTest,
                         ::testing::Values(CellRef{3, 3, 1}, CellRef{3, 4, 0}, CellRef{3, 4, 4},
                                           CellRef{16, 1, 1}, CellRef{1, 20, 1}, CellRef{17, 20, 4},
                                           CellRef{-3, 4, 1}),
                         [](const auto& info) {
                           const CellRef& c = info.param;
                           auto n = [](int v) {
                             // A minus sign is not allowed in a test name, so -3 is written m3, as
                             // in Xm3Y4L1.
                             return (v < 0 ? "m" : "") + std::to_string(v < 0 ? -v : v);
                           };
                           return "X" + n(c.x) + "Y" + n(c.y) + "L" + n(c.level);
                         });

TEST_F(ViewTest, DrawingLeavesThePointerAsItWasAndEnablesTicks) {
  Start(12);
  look_.game_type = GameType::kThreeLevel;
  const Board board = Pattern();
  // Nested hides check that drawing restores the count it found rather than just showing the
  // pointer. The shows at the end of each round undo them, so every round starts from the same
  // level.
  for (int hidden_before : {0, 1, 2}) {
    for (int i = 0; i < hidden_before; ++i) platform_->HidePointer();
    platform_->DisableTicks();
    const int visibility = platform_->pointer_visibility();
    DrawGrid(*platform_, look_);
    EXPECT_EQ(platform_->pointer_visibility(), visibility) << hidden_before;
    FlashCell(*platform_, look_, board, {5, 6, 1});
    EXPECT_EQ(platform_->pointer_visibility(), visibility) << hidden_before;
    DrawPieces(*platform_, look_, board);
    EXPECT_EQ(platform_->pointer_visibility(), visibility) << hidden_before;
    for (int i = 0; i < hidden_before; ++i) platform_->ShowPointer();
  }
  // Enabled ticks end a pause at the next whole second.
  const std::int64_t start = backend_->NowMs();
  platform_->Pause(3);
  // Both checks are needed: a pause running its full length could also end on a whole second, but
  // not within 1000 ms.
  EXPECT_LE(backend_->NowMs() - start, 1000);
  EXPECT_EQ(backend_->NowMs() % 1000, 0);
}

}  // namespace
}  // namespace qv
