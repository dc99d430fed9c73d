/*
 * Checks how SharpScaler turns a frame into window pixels. The fixture fits the picture into the
 * output, configures the scaler with that rectangle and fills a frame with random colors; the
 * parameterized tests then scale it at each listed size. One compares partial redraws with whole
 * ones, another compares window pixels with the frame pixels under them, and a separate test uses
 * a two-pixel frame whose result can be worked out by hand.
 */
#include "platform/sdl/sharp_scaler.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace qv {
namespace {

struct ScaleCase {
  const char* name;
  int frame_w, frame_h;
  int output_w, output_h;
};

class SharpScalerTest : public ::testing::TestWithParam<ScaleCase> {
 protected:
  void SetUp() override {
    const ScaleCase& c = GetParam();
    dest_ = FitPicture(c.output_w, c.output_h);
    scaler_.Configure(c.frame_w, c.frame_h, dest_);
    frame_.resize(static_cast<size_t>(c.frame_w) * c.frame_h);
    for (std::uint32_t& p : frame_) p = random_() & 0xFFFFFF;
  }
  std::vector<std::uint32_t> ScaleAll() {
    // The new vector is all zeros, so whatever Scale leaves untouched around dest_ compares equal
    // between two results.
    std::vector<std::uint32_t> out(static_cast<size_t>(GetParam().output_w) * GetParam().output_h);
    scaler_.Scale(frame_.data(), dest_, out.data(), GetParam().output_w);
    return out;
  }
  // The fixed seed gives the same frames and rectangles on every run, so a failure can be
  // repeated.
  std::mt19937 random_{11};
  Rect dest_;
  SharpScaler scaler_;
  std::vector<std::uint32_t> frame_;
};

// Drawing again only what OutputOf names for a changed rectangle gives the same window as
// drawing all of it.
TEST_P(SharpScalerTest, TheOutputOfAChangedRectangleIsAllThatChanges) {
  const ScaleCase& c = GetParam();
  std::vector<std::uint32_t> window = ScaleAll();
  for (int round = 0; round < 20; ++round) {
    int w = 1 + static_cast<int>(random_() % 64), h = 1 + static_cast<int>(random_() % 64);
    // The + 1 lets the rectangle touch the far edge: with w = 64 in a frame 640 wide, x runs from
    // 0 to 576. The smallest frame side listed is 350, so the divisor stays positive.
    PixelRect r{static_cast<int>(random_() % static_cast<unsigned>(c.frame_w - w + 1)),
                static_cast<int>(random_() % static_cast<unsigned>(c.frame_h - h + 1)), w, h};
    for (int y = r.y; y < r.y + r.h; ++y) {
      for (int x = r.x; x < r.x + r.w; ++x) {
        frame_[static_cast<size_t>(y) * c.frame_w + x] = random_() & 0xFFFFFF;
      }
    }
    // The window is kept from earlier rounds and just the named part is drawn again, so a pixel
    // that changed outside it stays stale and differs from the fresh ScaleAll.
    scaler_.Scale(frame_.data(), scaler_.OutputOf(r), window.data(), c.output_w);
    ASSERT_EQ(window, ScaleAll()) << "after changing " << r.x << "," << r.y << " " << w << "x" << h;
  }
}

// Each window pixel is a frame pixel, or near a seam of the whole-number enlargement a mix of
// neighbours; away from the seams it is the frame pixel under it, as nearest sampling gives.
TEST_P(SharpScalerTest, PixelsAwayFromTheSeamsAreTheFramePixelUnderThem) {
  const ScaleCase& c = GetParam();
  std::vector<std::uint32_t> window = ScaleAll();
  int exact = 0, checked = 0;
  for (int oy = 0; oy < dest_.h; ++oy) {
    for (int ox = 0; ox < dest_.w; ++ox) {
      // The center of the window pixel in frame coordinates: in a doubling, ox = 3 gives 3.5 / 2 =
      // 1.75, which lies in frame column 1.
      double fx = (ox + 0.5) * c.frame_w / dest_.w, fy = (oy + 0.5) * c.frame_h / dest_.h;
      auto sx = static_cast<int>(fx), sy = static_cast<int>(fy);
      // More than a window pixel inside a frame pixel on both axes.
      double margin_x = 1.0 * c.frame_w / dest_.w, margin_y = 1.0 * c.frame_h / dest_.h;
      if (fx - sx < margin_x || sx + 1 - fx < margin_x || fy - sy < margin_y ||
          sy + 1 - fy < margin_y) {
        continue;
      }
      ++checked;
      std::uint32_t want = 0xFF000000u | frame_[static_cast<size_t>(sy) * c.frame_w + sx];
      std::uint32_t got = window[static_cast<size_t>(dest_.y + oy) * c.output_w + dest_.x + ox];
      if (got == want) ++exact;
    }
  }
  EXPECT_EQ(exact, checked);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SharpScalerTest,
                         ::testing::Values(ScaleCase{"Same", 640, 480, 640, 480},
                                           ScaleCase{"Twice", 640, 480, 1280, 960},
                                           ScaleCase{"Letterboxed", 640, 480, 1280, 800},
                                           ScaleCase{"EgaAtFourThirds", 640, 350, 1280, 960},
                                           ScaleCase{"TextScreenFullHd", 640, 400, 1920, 1080},
                                           ScaleCase{"SmallerThanTheFrame", 640, 480, 160, 120}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SharpScaler, AWholeNumberEnlargementIsNearestSampling) {
  SharpScaler scaler;
  scaler.Configure(2, 1, {0, 0, 6, 3});
  std::vector<std::uint32_t> frame{0x123456, 0xABCDEF}, out(18);
  scaler.Scale(frame.data(), {0, 0, 6, 3}, out.data(), 6);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 6; ++x) {
      EXPECT_EQ(out[static_cast<size_t>(y) * 6 + x], 0xFF000000u | frame[x / 3u]);
    }
  }
  // Enlarged three times, frame column 1 covers window columns 3 to 5, with no extra border for
  // mixed neighbors.
  EXPECT_EQ(scaler.OutputOf({1, 0, 1, 1}), (Rect{3, 0, 3, 3}));
}

}  // namespace
}  // namespace qv
