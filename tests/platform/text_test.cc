/*
 * Checks that TextScreen keeps its character cells and the pixels of a Framebuffer in step when it
 * prints, skips, clears and scrolls. The fixture owns both objects and SetUpMode joins them, so it
 * runs first in each fixture test. Cells are 8 by 8 pixels; rows and columns count from 1 and
 * pixels from 0, so row 50 starts at y = 49 * 8 = 392. The last two tests need no framebuffer.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

// Trailing blanks are dropped and leading ones kept, so a blank row compares equal to an empty
// string.
std::string RowText(const TextScreen& t, int row) {
  std::string s;
  for (int c = 1; c <= 80; ++c) s += static_cast<char>(t.CharAt(row, c));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class TextTest : public ::testing::Test {
 protected:
  void SetUpMode(int mode) {
    fb_.SetMode(mode);
    text_.AttachGraphics(&fb_);
    // Mode 12 has room for 60 rows of 8 pixel lines. In mode 9 the 43 rows take 344 of the 350
    // lines, so the bottom six belong to no row.
    bool wide = mode == 12;
    ASSERT_EQ(text_.SetTextLayout(80, wide ? 60 : 43), 0);
    ASSERT_EQ(text_.SetTextWindow(wide ? 50 : 37, wide ? 60 : 43), 0);
  }
  Framebuffer fb_;
  TextScreen text_;
};

TEST_F(TextTest, GlyphsAreOpaqueInTheirCell) {
  SetUpMode(12);
  // Color 4 marks pixels that text has not touched, which tells a drawn background of 0 from a
  // cell left alone.
  fb_.FillBox(0, 392, 639, 479, 4);
  text_.SetTextColor(14);
  ASSERT_EQ(text_.LocateText(50, 1), 0);
  text_.PrintText(std::string(1, static_cast<char>(219)), false);
  for (int y = 392; y < 400; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(fb_.Pixel(x, y), 14);
  }
  text_.PrintText(" ", false);
  for (int x = 8; x < 16; ++x) EXPECT_EQ(fb_.Pixel(x, 395), 0);
  EXPECT_EQ(fb_.Pixel(16, 395), 4);
  EXPECT_EQ(text_.CursorColumn(), 3);
}

// The menus write their status line on every pass: a cell that still shows what it holds is
// not drawn again, one that graphics were drawn over is.
TEST_F(TextTest, RewritingTheSameTextRedrawsOnlyCellsDrawnOver) {
  SetUpMode(12);
  auto write_line = [&] {
    ASSERT_EQ(text_.LocateText(50, 1), 0);
    text_.PrintText("AB    C", false);
  };
  write_line();
  auto drawn = fb_.generation();
  write_line();
  EXPECT_EQ(fb_.generation(), drawn);
  EXPECT_EQ(fb_.ChangedSince(drawn), std::vector<PixelRect>{});

  std::vector<std::uint8_t> cell_a;
  for (int y = 392; y < 400; ++y) {
    for (int x = 0; x < 8; ++x) cell_a.push_back(fb_.Pixel(x, y));
  }
  fb_.FillBox(0, 392, 7, 399, 4);
  // Taken after the box, so that ChangedSince reports the rewrite alone. FillBox takes inclusive
  // corners, 0 to 7; the rectangle expected below has a width and height of 8.
  auto covered = fb_.generation();
  write_line();
  std::vector<std::uint8_t> again;
  for (int y = 392; y < 400; ++y) {
    for (int x = 0; x < 8; ++x) again.push_back(fb_.Pixel(x, y));
  }
  EXPECT_EQ(again, cell_a);
  EXPECT_EQ(fb_.ChangedSince(covered), (std::vector<PixelRect>{{0, 392, 8, 8}}));
}

TEST_F(TextTest, PositionOutsideTheWindowIsRefused) {
  SetUpMode(12);
  EXPECT_EQ(text_.LocateText(49, 1), 5);
  EXPECT_EQ(text_.LocateText(61, 1), 5);
  EXPECT_EQ(text_.LocateText(50, 81), 5);
  EXPECT_EQ(text_.LocateText(60, 80), 0);
  EXPECT_EQ(text_.CursorRow(), 60);
}

TEST_F(TextTest, ClearTextWindowInMode9LeavesRowsBelowRow43) {
  SetUpMode(9);
  fb_.FillBox(0, 280, 639, 349, 6);
  // Rows 37 to 43 cover y = 36 * 8 = 288 to 43 * 8 - 1 = 343. The fill reaches past both ends, so
  // color 6 must survive at 287 and from 344 on.
  text_.ClearTextWindow();
  EXPECT_EQ(fb_.Pixel(0, 287), 6);
  EXPECT_EQ(fb_.Pixel(0, 288), 0);
  EXPECT_EQ(fb_.Pixel(639, 343), 0);
  EXPECT_EQ(fb_.Pixel(0, 344), 6);
  EXPECT_EQ(fb_.Pixel(639, 349), 6);
  EXPECT_EQ(text_.CursorRow(), 37);
  EXPECT_EQ(text_.CursorColumn(), 1);
}

TEST_F(TextTest, LongTextWrapsAtColumn80AndScrollsOnlyTheWindow) {
  SetUpMode(12);
  fb_.FillBox(0, 0, 639, 391, 7);
  ASSERT_EQ(text_.LocateText(60, 75), 0);
  text_.PrintText("abcdefghij", true);
  // "abcdef" filled row 60, the rest wrapped onto a new last row after one scroll, and the
  // end of the line scrolled once more.
  EXPECT_EQ(RowText(text_, 58), std::string(74, ' ') + "abcdef");
  EXPECT_EQ(RowText(text_, 59), "ghij");
  EXPECT_EQ(RowText(text_, 60), "");
  EXPECT_EQ(text_.CursorRow(), 60);
  EXPECT_EQ(text_.CursorColumn(), 1);
  EXPECT_EQ(fb_.Pixel(0, 391), 7);  // the board above the window is untouched
}

TEST_F(TextTest, ExactlyEightyCharactersDoNotScrollTheLastRow) {
  SetUpMode(12);
  ASSERT_EQ(text_.LocateText(60, 1), 0);
  text_.PrintText("first", true);
  ASSERT_EQ(text_.LocateText(60, 1), 0);
  // The wrap waits for a further character. If filling column 80 scrolled at once, the x's would
  // stand in row 59 and "first" in row 58.
  text_.PrintText(std::string(80, 'x'), false);
  EXPECT_EQ(RowText(text_, 60), std::string(80, 'x'));
  EXPECT_EQ(RowText(text_, 59), "first");
}

TEST_F(TextTest, ScrollMovesPixelsAndCells) {
  SetUpMode(9);
  ASSERT_EQ(text_.LocateText(43, 1), 0);
  text_.SetTextColor(12);
  text_.PrintText("Z", true);
  EXPECT_EQ(RowText(text_, 42), "Z");
  EXPECT_EQ(text_.colors()[(42 - 1) * 80], 12);
  // The glyph moved up with its row: some pixel of cell (42, 1) is lit.
  bool lit = false;
  for (int y = 328; y < 336; ++y) {
    for (int x = 0; x < 8; ++x) lit |= fb_.Pixel(x, y) == 12;
  }
  EXPECT_TRUE(lit);
}

TEST(TextModeTest, LinesReachTheSinkWhenEnded) {
  TextScreen text;
  std::vector<std::string> lines;
  text.EnterTextMode();
  text.SetLineSink([&](const std::string& l) { lines.push_back(l); });
  text.PrintText("No mouse driver detected.", true);
  text.PrintText("Approx.", false);
  text.PrintText(" 12 ", false);
  text.PrintText("Kb Memory free.", true);
  // Printing with false leaves the line open, so this text reaches the sink only through
  // FlushLine, while the pieces before it were joined by the call that ended their line.
  text.PrintText("open", false);
  text.FlushLine();
  EXPECT_EQ(lines, (std::vector<std::string>{"No mouse driver detected.",
                                             "Approx. 12 Kb Memory free.", "open"}));
  EXPECT_EQ(text.TextModePixels().size(), 640u * 400u);
}

TEST(GlyphTest, FullBlockIsSolid) {
  // A glyph is eight bytes, one for each pixel row, so character 219 starts at 219 * 8 = 1752.
  // GlyphsAreOpaqueInTheirCell relies on this glyph and the blank.
  for (int row = 0; row < 8; ++row) EXPECT_EQ(kGlyphs[219 * 8 + row], 0xFF);
  for (int row = 0; row < 8; ++row) EXPECT_EQ(kGlyphs[' ' * 8 + row], 0x00);
}

}  // namespace
}  // namespace qv
