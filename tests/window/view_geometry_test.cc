/*
 * Checks the arithmetic that places a 4:3 picture in a window and turns pointer positions into
 * picture pixels and back. The first three tests cover the picture's rectangle, its enlargement
 * and the starting scale; the others run shared sample geometries through WindowToScreen, and the
 * last one also through ScreenToWindow to prove the round trip. The tests are plain arithmetic and
 * open no window.
 */
#include "platform/window/view_geometry.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// In 1280x800 the height limits: 800 * 4 / 3 is 1066.7, rounded to 1067, and the 213 columns left
// over put the picture at x = 106, the odd one falling to the right. An output of no size must
// give the default Rect.
TEST(PictureFit, FillsTheLargestCentred4By3Rectangle) {
  struct Case {
    int output_w, output_h;
    Rect expected;
  };
  const Case cases[] = {
      {640, 480, {0, 0, 640, 480}},       {1280, 960, {0, 0, 1280, 960}},
      {1280, 800, {106, 0, 1067, 800}},   {640, 800, {0, 160, 640, 480}},
      {1920, 1080, {240, 0, 1440, 1080}}, {0, 0, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitPicture(c.output_w, c.output_h), c.expected) << c.output_w << "x" << c.output_h;
  }
}

TEST(PictureFit, EnlargesByTheWholeFactorsThatFitThenSmoothly) {
  struct Case {
    int frame_w, frame_h;
    Rect dest;
    int max_texture;
    Factors expected;
  };
  // A max_texture of 0 sets no limit. With 2048, the sixfold enlargement to 3840x2880 is cut on
  // each axis by itself: 2048 / 640 gives 3 and 2048 / 480 gives 4. A factor does not fall below
  // 1, even when the window is smaller than the picture.
  const Case cases[] = {
      {640, 480, {0, 0, 1280, 960}, 0, {2, 2}},
      {640, 350, {0, 0, 1280, 960}, 0, {2, 2}},  // 350 rows shown 480 tall: 2, then smooth
      {640, 350, {0, 0, 640, 480}, 0, {1, 1}},
      {640, 400, {240, 0, 1440, 1080}, 0, {2, 2}},
      {640, 480, {0, 0, 320, 240}, 0, {1, 1}},  // a window smaller than the picture
      {640, 480, {0, 0, 3840, 2880}, 2048, {3, 4}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrescaleFactors(c.frame_w, c.frame_h, c.dest, c.max_texture), c.expected)
        << c.frame_w << "x" << c.frame_h << " into " << c.dest.w << "x" << c.dest.h;
  }
}

// The tighter axis decides: 1920x1040 has room for 3 widths of 640 but only 2 heights of 480, so
// the scale is 2. A desktop smaller than 640x480 still gets 1.
TEST(PictureFit, StartsAtTheLargestWholeScaleThatFitsTheDesktop) {
  EXPECT_EQ(InitialScale(1600, 1200), 2);
  EXPECT_EQ(InitialScale(1920, 1040), 2);
  EXPECT_EQ(InitialScale(1279, 1200), 1);
  EXPECT_EQ(InitialScale(1920, 959), 1);
  EXPECT_EQ(InitialScale(600, 400), 1);
  EXPECT_EQ(InitialScale(3840, 2160), 4);
}

// The numbers are window size, output size and frame size, in that order. Window and output differ
// only in the HiDPI cases.
constexpr ViewGeometry kOneX{640, 480, 640, 480, 640, 480};
constexpr ViewGeometry kTwoX{1280, 960, 1280, 960, 640, 480};
constexpr ViewGeometry kLowResTwoX{1280, 960, 1280, 960, 640, 350};
constexpr ViewGeometry kLowResOneX{640, 480, 640, 480, 640, 350};
constexpr ViewGeometry kTextOneX{640, 480, 640, 480, 640, 400};
constexpr ViewGeometry kWide{1280, 800, 1280, 800, 640, 480};  // bars left and right
constexpr ViewGeometry kTall{640, 800, 640, 800, 640, 480};    // bars above and below
constexpr ViewGeometry kOneAndAHalf{960, 720, 960, 720, 640, 480};
constexpr ViewGeometry kHiDpi{640, 480, 1280, 960, 640, 480};  // 2 output pixels a unit
constexpr ViewGeometry kHiDpiOdd{853, 640, 1280, 960, 640, 480};

TEST(WindowToScreen, MapsWindowPositionsToScreenPixelsClampedToThePicture) {
  struct Case {
    const char* name;
    ViewGeometry g;
    int window_x, window_y;
    ScreenPoint expected;
  };
  // Positions on a bar are clamped to the nearest picture edge and flagged false. For the 350-row
  // frame, window row 959 of 960 is 959 * 350 / 960 = 349.6, so row 349.
  const Case cases[] = {
      {"1x", kOneX, 100, 200, {100, 200, true}},
      {"1x corner", kOneX, 639, 479, {639, 479, true}},
      {"2x", kTwoX, 201, 401, {100, 200, true}},
      {"2x corner", kTwoX, 1279, 959, {639, 479, true}},
      {"640x350 at 4:3, bottom row", kLowResTwoX, 0, 959, {0, 349, true}},
      {"640x350 at 4:3, middle", kLowResTwoX, 640, 480, {320, 175, true}},
      {"text screen at 4:3", kTextOneX, 0, 240, {0, 200, true}},
      {"left bar", kWide, 50, 400, {0, 240, false}},
      {"right bar", kWide, 1279, 400, {639, 240, false}},
      {"between the bars", kWide, 640, 400, {320, 240, true}},
      {"top bar", kTall, 320, 100, {320, 0, false}},
      {"bottom bar", kTall, 320, 799, {320, 479, false}},
      {"between the bars, tall", kTall, 320, 400, {320, 240, true}},
      {"HiDPI", kHiDpi, 100, 200, {100, 200, true}},
      {"minimised window", {0, 0, 0, 0, 640, 480}, 5, 5, {0, 0, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowToScreen(c.g, c.window_x, c.window_y), c.expected) << c.name;
  }
}

TEST(WindowToScreen, AWarpedPointerMapsBackToTheSamePixel) {
  // These geometries have at least one window unit for every frame pixel, for example 480 units
  // for 350 rows. With fewer units two pixels would share one, and no exact way back could exist.
  for (const ViewGeometry& g :
       {kOneX, kTwoX, kLowResTwoX, kLowResOneX, kWide, kOneAndAHalf, kHiDpi, kHiDpiOdd}) {
    for (int y = 0; y < g.frame_h; ++y) {
      for (int x = 0; x < g.frame_w; ++x) {
        WindowPoint w = ScreenToWindow(g, x, y);
        ScreenPoint back = WindowToScreen(g, w.x, w.y);
        // ASSERT stops at the first mismatch, where EXPECT could report hundreds of thousands of
        // pixels.
        ASSERT_EQ(back, (ScreenPoint{x, y, true})) << "window " << g.window_w << "x" << g.window_h
                                                   << " frame " << g.frame_w << "x" << g.frame_h;
      }
    }
  }
}

}  // namespace
}  // namespace qv
