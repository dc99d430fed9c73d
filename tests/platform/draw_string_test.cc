/*
 * Runs command strings through RunDrawString on a framebuffer and compares the exact set of lit
 * pixels, the pen and the result, which is 0 on success and 5 at a fault. The parameterized cases
 * run in modes 12 and 9, because turned moves are stretched in mode 9 to allow for its pixel
 * shape. Pen, color and angle carry over from one Run to the next, and several cases depend on
 * that. Setting the mode again gives a blank screen for the next round of a loop.
 */
#include "platform/draw_string.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qv {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// Every pixel that is not color 0.
Pixels Lit(const Framebuffer& fb) {
  Pixels lit;
  for (int y = 0; y < fb.height(); ++y) {
    for (int x = 0; x < fb.width(); ++x) {
      if (fb.Pixel(x, y) != 0) lit.insert({x, y});
    }
  }
  return lit;
}

// The outline only. Being a set, it takes the corners twice without harm, and with x1 equal to x2
// it is a plain vertical line.
Pixels Rectangle(int x1, int y1, int x2, int y2) {
  Pixels p;
  for (int x = x1; x <= x2; ++x) p.insert({x, y1}), p.insert({x, y2});
  for (int y = y1; y <= y2; ++y) p.insert({x1, y}), p.insert({x2, y});
  return p;
}

Pixels Row(int x1, int x2, int y) {
  Pixels p;
  for (int x = x1; x <= x2; ++x) p.insert({x, y});
  return p;
}

// The pen counts in 1/256 of a pixel; the shift drops the fraction and rounds down, so a pen above
// the screen gives a negative row.
std::pair<int, int> PenPixel(const Framebuffer& fb) {
  return {static_cast<int>(fb.pen_x() >> 8), static_cast<int>(fb.pen_y() >> 8)};
}

class DrawStringTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { fb_.SetMode(GetParam()); }
  bool Wide() const { return GetParam() == 12; }
  int Run(const std::string& text, std::vector<double> values = {}) {
    return RunDrawString(fb_, rotation_, text, values);
  }
  Framebuffer fb_;
  // Kept between calls of Run, so that TA270 in one string turns the moves of the next.
  PenRotation rotation_;
};

TEST_P(DrawStringTest, ButtonLetterRectangleOutline) {
  int y = Wide() ? 460 : 341;
  ASSERT_EQ(Run("C14 BM8," + std::to_string(y) + "U20R5D20L5"), 0);
  EXPECT_EQ(Lit(fb_), Rectangle(8, y - 20, 13, y));
  EXPECT_EQ(fb_.Pixel(8, y), 14);
  EXPECT_EQ(PenPixel(fb_), std::make_pair(8, y));
}

TEST_P(DrawStringTest, SpokeAt270DegreesRunsRightAndKeepsThePen) {
  int y = Wide() ? 450 : 331;
  ASSERT_EQ(Run("C15 BM610," + std::to_string(y)), 0);
  ASSERT_EQ(Run("TA270"), 0);
  // N draws the move and then returns the pen to where it began.
  ASSERT_EQ(Run("NU29"), 0);
  // At 640x350 the horizontal spoke is stretched past the screen edge and clipped there.
  EXPECT_EQ(Lit(fb_), Row(610, 639, y));
  EXPECT_EQ(PenPixel(fb_), std::make_pair(610, y));
}

TEST_P(DrawStringTest, AngleFromAValueRoundsHalvesToEven) {
  for (double angle : {89.5, 90.5}) {
    fb_.SetMode(GetParam());
    ASSERT_EQ(Run("C15 BM300,100 TA=;", {angle}), 0);
    ASSERT_EQ(Run("U10"), 0);
    // A turn of 90 sends "up" to the left, stretched by the pixel shape at 640x350.
    int reach = Wide() ? 10 : 14;  // 10 * 256 / 187 = 13.7 from a pixel centre
    EXPECT_EQ(Lit(fb_), Row(300 - reach, 300, 100)) << angle;
  }
}

TEST_P(DrawStringTest, SignedXMakesMoveRelative) {
  // The minus before 570 makes the whole move relative: 600 - 570 = 30 and 100 - 19 = 81.
  ASSERT_EQ(Run("BM600,100 BM-570,-19"), 0);
  EXPECT_EQ(PenPixel(fb_), std::make_pair(30, 81));
  ASSERT_EQ(Run("BM+0,+38"), 0);
  EXPECT_EQ(PenPixel(fb_), std::make_pair(30, 119));
  ASSERT_EQ(Run("BM20,30"), 0);
  EXPECT_EQ(PenPixel(fb_), std::make_pair(20, 30));
  // The sign of y alone does not make a move relative.
  ASSERT_EQ(Run("BM20,-3"), 0);
  EXPECT_EQ(PenPixel(fb_), std::make_pair(20, -3));
  EXPECT_TRUE(Lit(fb_).empty());
}

TEST_P(DrawStringTest, ColorFromConvertedNumberWithLeadingBlank) {
  ASSERT_EQ(Run(std::string("C") + " 0" + "BM24,42"), 0);
  EXPECT_EQ(fb_.color(), 0);
  EXPECT_EQ(PenPixel(fb_), std::make_pair(24, 42));
  ASSERT_EQ(Run("C" + std::string(" 12") + "R2"), 0);
  EXPECT_EQ(fb_.Pixel(26, 42), 12);
}

TEST_P(DrawStringTest, MoveWithoutNumberGoesOneUnit) {
  ASSERT_EQ(Run("C15 BM100,100 U"), 0);
  EXPECT_EQ(Lit(fb_), (Pixels{{100, 100}, {100, 99}}));
  ASSERT_EQ(Run("BM200,200 UR"), 0);
  EXPECT_EQ(PenPixel(fb_), std::make_pair(201, 199));
}

TEST_P(DrawStringTest, FullTurnsPointUpAnd361Fails) {
  for (const char* angle : {"TA-360", "TA0", "TA360"}) {
    fb_.SetMode(GetParam());
    ASSERT_EQ(Run(std::string("C15 BM100,100 ") + angle + " U10"), 0) << angle;
    EXPECT_EQ(Lit(fb_), Pixels(Rectangle(100, 90, 100, 100))) << angle;
  }
  fb_.SetMode(GetParam());
  // The string stops at the bad angle, so the U10 after it draws nothing.
  EXPECT_EQ(Run("C15 BM100,100 TA361 U10"), 5);
  EXPECT_TRUE(Lit(fb_).empty());
}

TEST_P(DrawStringTest, MalformedStringStopsWhereTheFaultIs) {
  struct Case {
    const char* text;
    int drawn_to;  // last x drawn on row 50 before the fault
  } cases[] = {
      {"C15 BM10,50 R5 X R5", 15},    // not a command
      {"C15 BM10,50 R5 R12345", 15},  // five digits
      {"C15 BM10,50 R5 M20 R5", 15},  // no comma
      {"C15 BM10,50 R5 C16 R5", 15},  // color out of range
      {"C15 BM10,50 R5 R,", 15},      // no number
  };
  for (const auto& c : cases) {
    fb_.SetMode(GetParam());
    EXPECT_EQ(Run(c.text), 5) << c.text;
    EXPECT_EQ(Lit(fb_), Row(10, c.drawn_to, 50)) << c.text;
  }
}

TEST_P(DrawStringTest, BlanksAndSemicolonsAnywhere) {
  ASSERT_EQ(Run("c 1 5 ; b m 1 0 , 5 0 ; r 1 0"), 0);
  EXPECT_EQ(Lit(fb_), Row(10, 20, 50));
}

TEST_P(DrawStringTest, RotatedFractionsCarryAfterTa0) {
  // A 45-degree move leaves a fraction in the pen; TA0 keeps it while moves become whole again.
  ASSERT_EQ(Run("BM100,100 TA45 BU10 TA0"), 0);
  // The low eight bits are the fraction of a pixel, 128 being the centre. At 45 degrees ten units
  // go about 7.07 up, not a whole number, so the pen leaves the centre.
  long fraction_x = fb_.pen_x() & 255;
  ASSERT_EQ(Run("BR3"), 0);
  EXPECT_EQ(fb_.pen_x() & 255, fraction_x);
  EXPECT_NE(fraction_x, 128);
}

INSTANTIATE_TEST_SUITE_P(BothModes, DrawStringTest, ::testing::Values(12, 9),
                         [](const auto& info) { return "Mode" + std::to_string(info.param); });

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST(DrawStringValueTest, ValuesBeyondSixteenBitsAreRefused) {
  Framebuffer fb;
  PenRotation rotation;
  for (double value : {40000.0, -40000.0, 1e300, std::nan("")}) {
    // RunDrawString takes the value for "=;" from this list.
    const double values[] = {value};
    EXPECT_EQ(RunDrawString(fb, rotation, "BM100,100 R=;", values), 5) << value;
  }
  // The largest signed 16-bit value is still accepted, even though it carries the pen far off the
  // screen.
  const double fits[] = {32767.0};
  EXPECT_EQ(RunDrawString(fb, rotation, "BM100,100 BR=;", fits), 0);
}

}  // namespace
}  // namespace qv
