/*
 * Pins the exact text written for each state of the aids switch, and checks that the reader
 * answers true only for the whole "on" text.
 */
#include "game/aids_file.h"

#include <gtest/gtest.h>

#include <string_view>

namespace qv {
namespace {

TEST(AidsFileTest, WritesWhatItReadsBack) {
  EXPECT_EQ(FormatAidsFile(true), "QUORVINT.AID 1\r\nAIDS ON\r\n");
  EXPECT_EQ(FormatAidsFile(false), "QUORVINT.AID 1\r\nAIDS OFF\r\n");
  EXPECT_TRUE(ParseAidsFile(FormatAidsFile(true)));
  EXPECT_FALSE(ParseAidsFile(FormatAidsFile(false)));
}

// Line ends may be a bare LF or missing at the end, but a trailing space, other case or extra line
// reads as off.
TEST(AidsFileTest, OnlyTheWholeOnTextTurnsThemOn) {
  const struct {
    // A view keeps the NUL row whole: 14 + 2 + 4 + 1 + 2 + 2 = 25 bytes, where a plain literal
    // would stop at 20.
    std::string_view text;
    bool on;
  } cases[] = {
      {"QUORVINT.AID 1\nAIDS ON\n", true},
      {"QUORVINT.AID 1\r\nAIDS ON", true},
      {"", false},
      {"QUORVINT.AID 1\r\n", false},
      {"AIDS ON\r\n", false},
      {"QUORVINT.AID 2\r\nAIDS ON\r\n", false},
      {"quorvint.aid 1\r\naids on\r\n", false},
      {"QUORVINT.AID 1\r\nAIDS ON \r\n", false},
      {"QUORVINT.AID 1\r\nAIDS ON\r\nAIDS ON\r\n", false},
      {"QUORVINT.AID 1\r\nAIDS ON\r\n\r\n", false},
      {std::string_view("QUORVINT.AID 1\r\nAIDS\0ON\r\n", 25), false},
      {"\x1a\x02\xff", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseAidsFile(c.text), c.on) << c.text;
}

}  // namespace
}  // namespace qv
