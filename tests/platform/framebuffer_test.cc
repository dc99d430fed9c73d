#include "platform/framebuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/draw_string.h"

namespace qv {
namespace {

struct GridCase {
  int mode;
  bool three_levels;
};

// The board's grid as the game draws it: odd columns from cell (1, 2), then even columns.
void DrawBoardGrid(Framebuffer& fb, bool three_levels) {
  bool wide = fb.mode() == 12;
  PenRotation rotation;
  std::string cell = wide ? "E19R19F19G19L19H19" : "E14R24F14G14L24H14";
  if (three_levels) {
    cell += wide ? "BR9E13R13F13G13L13H13BR9E7R7F7G7L7H7BL18"
                 : "BR9E10R15F10G10L15H10BR9E5R7F5G5L7H5BL18";
  }
  std::string down = wide ? "BM+0,+38" : "BM+0,+28";
  fb.FillBox(0, 0, 639, wide ? 388 : 284, 7);
  ASSERT_EQ(RunDrawString(fb, rotation, wide ? "C0 BM24,42" : "C0 BM20,31"), 0);
  std::string odd, even;
  for (int i = 0; i < 9; ++i) odd += cell + down;
  for (int i = 0; i < 10; ++i) even += cell + down;
  for (int i = 0; i < 8; ++i) {
    ASSERT_EQ(RunDrawString(fb, rotation, odd + (wide ? "BM+76,-342" : "BM+76,-252")), 0);
  }
  ASSERT_EQ(RunDrawString(fb, rotation, wide ? "BM-570,-19" : "BM-570,-14"), 0);
  for (int i = 0; i < 7; ++i) {
    ASSERT_EQ(RunDrawString(fb, rotation, even + (wide ? "BM+76,-380" : "BM+76,-280")), 0);
  }
}

class GridFillTest : public ::testing::TestWithParam<GridCase> {};

TEST_P(GridFillTest, EveryRegionFillsWithoutLeaking) {
  const GridCase c = GetParam();
  Framebuffer fb;
  fb.SetMode(c.mode);
  DrawBoardGrid(fb, c.three_levels);
  bool wide = c.mode == 12;
  const int levels = c.three_levels ? 3 : 1;
  int region = 0;
  for (int x = 1; x <= 15; ++x) {
    for (int y = 1; y <= 19; ++y) {
      if ((x + y) % 2 == 0) continue;
      int ax = wide ? 24 + 38 * (x - 1) : 20 + 38 * (x - 1);
      int ay = wide ? 4 + 19 * y : 3 + 14 * y - 1;  // fill row: one above the anchor at 350
      for (int level = 1; level <= levels; ++level) {
        // Alternate two colors so that a leak into any neighbour shows as a count mismatch.
        int color = 10 + (region++ % 2) * 2;
        int fx = ax + 3 + 10 * (level - 1);
        ASSERT_EQ(fb.Pixel(fx, ay), 7) << "region already filled at cell " << x << "," << y;
        fb.FloodFill(fx, ay, color, 0);
        int half = wide ? 19 : 14, right = wide ? 57 : 52;
        // The fill stays within the cell's outer hexagon box; a leak would run on into the
        // neighbours, so a margin of a cell around it is enough to see one.
        for (int py = ay - 3 * half; py <= ay + 3 * half; ++py) {
          for (int px = ax - right; px <= ax + 2 * right; ++px) {
            if (fb.Pixel(px, py) != color) continue;
            bool inside = px > ax && px < ax + right && py > ay - half - 1 && py < ay + half + 1;
            if (!inside) {
              ADD_FAILURE() << "fill of " << x << "," << y << " level " << level << " reached "
                            << px << "," << py;
              return;
            }
          }
        }
        // Recolor to a neutral value so the next check only sees the next region.
        fb.FloodFill(fx, ay, 14, 0);
      }
    }
  }
  EXPECT_EQ(region, 142 * levels);
}

INSTANTIATE_TEST_SUITE_P(Grids, GridFillTest,
                         ::testing::Values(GridCase{12, false}, GridCase{12, true},
                                           GridCase{9, false}, GridCase{9, true}),
                         [](const auto& info) {
                           return "Mode" + std::to_string(info.param.mode) +
                                  (info.param.three_levels ? "ThreeLevels" : "Standard");
                         });

TEST(FramebufferTest, FloodFillFromBorderColorDoesNothing) {
  Framebuffer fb;
  fb.OutlineBox(10, 10, 20, 20, 4);
  auto before = fb.generation();
  fb.FloodFill(10, 15, 2, 4);
  EXPECT_EQ(fb.generation(), before);
  fb.FloodFill(15, 15, 2, 4);
  EXPECT_EQ(fb.Pixel(15, 15), 2);
  EXPECT_EQ(fb.Pixel(10, 15), 4);
  EXPECT_EQ(fb.Pixel(25, 25), 0);
}

// The fill reaches exactly what a four-way walk through non-border pixels reaches inside the
// viewport, on speckled pictures that already hold the fill color in places, over repeated fills
// that share the fill's visited map.
TEST(FramebufferTest, FloodFillReachesWhatAFourWayWalkReaches) {
  std::mt19937 random(5);
  Framebuffer fb;
  fb.SetMode(9);
  fb.SetViewport(3, 2, 200, 120);
  for (int round = 0; round < 300; ++round) {
    for (int y = 0; y < 130; ++y) {
      for (int x = 0; x < 210; ++x) {
        // Dense borders make short runs; sparse ones long runs and few regions.
        const unsigned density = round % 2 == 0 ? 40 : 2;
        fb.PutRaw(x, y, random() % 100 < density ? 4 : random() % 3);
      }
    }
    const int sx = 3 + static_cast<int>(random() % 198), sy = 2 + static_cast<int>(random() % 119);
    std::vector<std::uint8_t> expected(fb.pixels(), fb.pixels() + 640 * 350);
    if (expected[sy * 640 + sx] != 4) {
      std::vector<bool> seen(640 * 350);
      std::vector<std::pair<int, int>> stack{{sx, sy}};
      seen[sy * 640 + sx] = true;
      while (!stack.empty()) {
        auto [x, y] = stack.back();
        stack.pop_back();
        expected[y * 640 + x] = 2;
        for (auto [nx, ny] : {std::pair{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}}) {
          if (nx < 3 || nx > 200 || ny < 2 || ny > 120) continue;
          if (seen[ny * 640 + nx] || fb.Pixel(nx, ny) == 4) continue;
          seen[ny * 640 + nx] = true;
          stack.emplace_back(nx, ny);
        }
      }
    }
    fb.FloodFill(sx, sy, 2, 4);
    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), fb.pixels())) << "round " << round;
  }
}

TEST(FramebufferTest, DiagonalChainOfBorderPixelsCloses) {
  Framebuffer fb;
  PenRotation r;
  ASSERT_EQ(RunDrawString(fb, r, "C4 BM50,50 E10 F10 G10 H10"), 0);
  fb.FloodFill(50, 50 - 0, 0, 4);  // start on the border: nothing
  fb.FloodFill(60, 50, 9, 4);
  EXPECT_EQ(fb.Pixel(60, 50), 9);
  EXPECT_EQ(fb.Pixel(60, 35), 0);  // above the diamond
  EXPECT_EQ(fb.Pixel(45, 50), 0);  // left of it
}

TEST(FramebufferTest, CircleInMode9IsFlattened) {
  Framebuffer fb;
  fb.SetMode(9);
  fb.DrawCircle(610, 331, 4, 15);
  int left = 640, right = -1, top = 350, bottom = -1;
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (fb.Pixel(x, y) != 15) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  EXPECT_EQ(right - left + 1, 9);
  EXPECT_EQ(bottom - top + 1, 7);
  EXPECT_EQ(fb.Pixel(610, 331), 0);  // an outline, not a disc
  EXPECT_EQ(fb.pen_x() >> 8, 610);
  EXPECT_EQ(fb.pen_y() >> 8, 331);
}

TEST(FramebufferTest, LineHasBothEndsAndOnePixelPerStep) {
  Framebuffer fb;
  fb.DrawLine(10, 10, 20, 14, 3);
  int count = 0;
  for (int x = 10; x <= 20; ++x) {
    int in_column = 0;
    for (int y = 0; y < 30; ++y) in_column += fb.Pixel(x, y) == 3;
    EXPECT_EQ(in_column, 1) << x;
    count += in_column;
  }
  EXPECT_EQ(count, 11);
  EXPECT_EQ(fb.Pixel(10, 10), 3);
  EXPECT_EQ(fb.Pixel(20, 14), 3);
}

TEST(FramebufferTest, ViewportClipsWithAbsoluteCoordinates) {
  Framebuffer fb;
  fb.SetViewport(100, 70, 540, 320);
  fb.FillBox(0, 0, 639, 479, 5);
  EXPECT_EQ(fb.Pixel(99, 100), 0);
  EXPECT_EQ(fb.Pixel(100, 70), 5);
  EXPECT_EQ(fb.Pixel(540, 320), 5);
  EXPECT_EQ(fb.Pixel(541, 320), 0);
  fb.ClearViewport();
  EXPECT_EQ(fb.Pixel(300, 200), 0);
  fb.ResetViewport();
  fb.Plot(0, 0, 1);
  EXPECT_EQ(fb.Pixel(0, 0), 1);
}

TEST(FramebufferTest, SavedBlockRestoresExactly) {
  Framebuffer fb;
  for (int i = 0; i < 16; ++i) fb.FillBox(100 + i * 20, 70, 119 + i * 20, 320, i);
  PixelBlock saved = fb.SaveBlock(100, 70, 540, 320);
  EXPECT_EQ(saved.width, 441);
  EXPECT_EQ(saved.height, 251);
  fb.FillBox(0, 0, 639, 479, 9);
  fb.RestoreBlock(100, 70, saved);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(fb.Pixel(105 + i * 20, 200), i == 0 ? 0 : i);
  EXPECT_EQ(fb.Pixel(99, 200), 9);
  EXPECT_EQ(fb.Pixel(541, 200), 9);
}

TEST(FramebufferTest, BoxSetsColorAndPen) {
  Framebuffer fb;
  fb.FillBox(5, 6, 7, 8, 12);
  EXPECT_EQ(fb.color(), 12);
  EXPECT_EQ(fb.pen_x() >> 8, 7);
  EXPECT_EQ(fb.pen_y() >> 8, 8);
  fb.SetMode(9);
  EXPECT_EQ(fb.color(), 15);
  EXPECT_EQ(fb.height(), 350);
}

TEST(FramebufferTest, UnchangedPixelsDoNotCountAsChange) {
  Framebuffer fb;
  fb.FillBox(0, 0, 10, 10, 3);
  auto after_first = fb.generation();
  fb.FillBox(0, 0, 10, 10, 3);
  EXPECT_EQ(fb.generation(), after_first);
}

struct ChangedCase {
  const char* name;
  int mode;
  std::vector<PixelRect> boxes;  // filled with color 1, each x, y, w, h
  std::vector<PixelRect> changed;
};

class ChangedSinceTest : public ::testing::TestWithParam<ChangedCase> {};

TEST_P(ChangedSinceTest, CoversTheChangedTiles) {
  const ChangedCase& c = GetParam();
  Framebuffer fb;
  fb.SetMode(c.mode);
  fb.FillBox(600, 0, 639, 7, 1);  // changed before: not news
  auto since = fb.generation();
  for (const PixelRect& b : c.boxes) fb.FillBox(b.x, b.y, b.x + b.w - 1, b.y + b.h - 1, 1);
  EXPECT_EQ(fb.ChangedSince(since), c.changed);
}

INSTANTIATE_TEST_SUITE_P(
    Rects, ChangedSinceTest,
    ::testing::Values(
        ChangedCase{"Nothing", 12, {}, {}},
        ChangedCase{"SameColorsAgain", 12, {{600, 0, 40, 8}}, {}},
        ChangedCase{"OnePixel", 12, {{13, 21, 1, 1}}, {{8, 16, 8, 8}}},
        // A gap of up to four tiles is joined; a wider one is not.
        ChangedCase{"NearInOneRow", 12, {{0, 0, 1, 1}, {39, 0, 1, 1}}, {{0, 0, 40, 8}}},
        ChangedCase{
            "FarInOneRow", 12, {{0, 0, 1, 1}, {48, 0, 1, 1}}, {{0, 0, 8, 8}, {48, 0, 8, 8}}},
        // The clock: one rectangle down its rows.
        ChangedCase{"Block", 12, {{570, 400, 60, 60}}, {{568, 400, 64, 64}}},
        ChangedCase{"StatusLineAndClock",
                    12,
                    {{0, 470, 300, 8}, {570, 400, 60, 60}},
                    {{568, 400, 64, 64}, {0, 464, 304, 16}}},
        // The last tile row of 640x350 is six pixels high.
        ChangedCase{"BottomOf350", 9, {{0, 349, 640, 1}}, {{0, 344, 640, 6}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The flood fill writes its runs directly, not pixel by pixel: its tiles are news all the same,
// and only those where a pixel changed.
TEST(FramebufferTest, AFloodFillMarksTheTilesItChanged) {
  Framebuffer fb;
  fb.OutlineBox(10, 10, 40, 40, 4);
  fb.FillBox(11, 11, 39, 15, 2);  // the top of the region holds the fill color already
  auto since = fb.generation();
  fb.FloodFill(20, 20, 2, 4);
  EXPECT_EQ(fb.ChangedSince(since), (std::vector<PixelRect>{{8, 16, 32, 24}}));
  since = fb.generation();
  fb.FloodFill(20, 20, 2, 4);
  EXPECT_EQ(fb.ChangedSince(since), std::vector<PixelRect>{});
}

TEST(FramebufferTest, ChangedRectsCoverEveryChangedPixel) {
  Framebuffer fb;
  fb.SetMode(9);
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    std::vector<std::uint8_t> before(fb.pixels(), fb.pixels() + 640 * 350);
    auto since = fb.generation();
    for (int i = 0; i < 30; ++i) {
      fb.PutRaw(static_cast<int>(random() % 640), static_cast<int>(random() % 350),
                static_cast<int>(random() % 16));
    }
    std::vector<PixelRect> rects = fb.ChangedSince(since);
    std::vector<int> cover(640 * 350, 0);
    for (const PixelRect& r : rects) {
      for (int y = r.y; y < r.y + r.h; ++y) {
        for (int x = r.x; x < r.x + r.w; ++x) ++cover[static_cast<size_t>(y) * 640 + x];
      }
    }
    for (size_t i = 0; i < cover.size(); ++i) {
      ASSERT_LE(cover[i], 1) << "rectangles overlap at " << i;
      if (fb.pixels()[i] != before[i]) {
        ASSERT_EQ(cover[i], 1) << "pixel " << i << " uncovered";
      }
    }
  }
}

}  // namespace
}  // namespace qv
