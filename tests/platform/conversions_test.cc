/*
 * Pins down how numbers are rounded, written as text and read back from text, with tables of
 * inputs and exact results, edge cases included.
 */
#include "platform/conversions.h"

#include <gtest/gtest.h>

#include <limits>

namespace qv {
namespace {

TEST(ConversionsTest, RoundHalfEven) {
  const struct {
    double in;
    long out;
  } cases[] = {{89.5, 90}, {90.5, 90}, {-52.5, -52}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {1.4999, 1}};
  // Ties go to the even neighbour, so 89.5 and 90.5 both give 90; streaming the input names the
  // failing row.
  for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
  // Beyond the range of long (undefined to convert) the result saturates.
  EXPECT_EQ(RoundHalfEven(1e300), std::numeric_limits<long>::max());
  EXPECT_EQ(RoundHalfEven(-1e300), std::numeric_limits<long>::min());
  EXPECT_EQ(RoundHalfEven(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(ConversionsTest, NumbersAsText) {
  EXPECT_EQ(IntToText(2), " 2");
  EXPECT_EQ(IntToText(-2), "-2");
  EXPECT_EQ(IntToText(0), " 0");
  // Unlike IntToText, a blank also follows the digits, which keeps numbers printed in a row apart.
  EXPECT_EQ(PrintedNumber(0), " 0 ");
  EXPECT_EQ(PrintedNumber(30), " 30 ");
  EXPECT_EQ(PrintedNumber(1000), " 1000 ");
  EXPECT_EQ(PrintedNumber(-12), "-12 ");
  EXPECT_EQ(NumberToText(0.5), " .5");
  EXPECT_EQ(NumberToText(-2.25), "-2.25");
}

// Blanks inside a number are skipped and reading stops at the first character that cannot continue
// it: " 3 0" gives 30, "1.2.3" gives 1.2.
TEST(ConversionsTest, TextToNumber) {
  // From "1e5" on: exponents as BASIC writes them.
  const struct {
    const char* in;
    double out;
  } cases[] = {{" 2", 2},      {"", 0},      {"12ab", 12},     {"-5", -5},     {"2.5", 2.5},
               {" 3 0", 30},   {"+7", 7},    {"abc", 0},       {"1.2.3", 1.2}, {"-", 0},
               {".25", 0.25},  {"1e5", 1e5}, {"2.5E-1", 0.25}, {"1d3", 1000},  {"-4D+2", -400},
               {"1 e 2", 100}, {"1e", 1},    {"3ex", 3},       {"e5", 0},      {"0e99999", 0},
               {"1e-99999", 0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(TextToNumber(c.in), c.out) << c.in;
  // Compared exactly, because EXPECT_DOUBLE_EQ tolerates 4 ULPs and would also accept the largest
  // finite double.
  EXPECT_EQ(TextToNumber("9e99999"), std::numeric_limits<double>::infinity());
}

TEST(ConversionsTest, TrimsOnlyTrailingBlanks) {
  EXPECT_EQ(TrimTrailingBlanks("MYBOARD.QBS  "), "MYBOARD.QBS");
  EXPECT_EQ(TrimTrailingBlanks("  a b  "), "  a b");
  EXPECT_EQ(TrimTrailingBlanks("x\t"), "x\t");
  // The explicit length keeps the NULs in the string; without it the literal would end at "1".
  EXPECT_EQ(TrimTrailingBlanks(std::string("1\0\0", 3)), std::string("1\0\0", 3));
  EXPECT_EQ(TrimTrailingBlanks("    "), "");
}

}  // namespace
}  // namespace qv
