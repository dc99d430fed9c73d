/*
 * Keeps a grid of character and color cells and mirrors it into the graphics picture while one is
 * attached; without one, TextModePixels makes the picture from the cells on request. Changes to
 * the cells raise generation_, which tells TextModePixels that its cached picture is stale. drawn_
 * ties a cell to the generation its tile had after drawing, so PrintText can skip unchanged text
 * yet restore it where graphics were drawn over it. Printed characters also gather in line_, which
 * FlushLine hands to the sink on the text screen and drops over graphics.
 */
#include "platform/text.h"

#include <algorithm>

namespace qv {

// Blanks the cells and opens the window to the full grid, but leaves the pixels of an attached
// picture alone. Callers set color_ first, as the color cells are filled from it.
void TextScreen::Reset(int rows) {
  rows_ = rows;
  first_ = 1;
  last_ = rows;
  row_ = column_ = 1;
  chars_.assign(static_cast<size_t>(rows) * kColumns, ' ');
  colors_.assign(chars_.size(), static_cast<std::uint8_t>(color_));
  drawn_.assign(chars_.size(), 0);
  ++generation_;
}

void TextScreen::AttachGraphics(Framebuffer* screen) {
  // Must come before graphics_ changes: FlushLine looks at it to decide whether the open line goes
  // to the sink.
  FlushLine();
  graphics_ = screen;
  color_ = 15;
  Reset(screen->height() / 8);
}

void TextScreen::EnterTextMode() {
  FlushLine();
  graphics_ = nullptr;
  color_ = 7;
  Reset(kTextModeRows);
}

int TextScreen::SetTextLayout(int columns, int rows) {
  // A picture 480 pixels high allows 60 rows. An accepted layout blanks the cells even when the
  // row count stays the same.
  int max_rows = graphics_ ? graphics_->height() / 8 : kTextModeRows;
  if (columns != kColumns || rows < 1 || rows > max_rows) return 5;
  int color = color_;
  Reset(rows);
  color_ = color;
  return 0;
}

int TextScreen::SetTextWindow(int first_row, int last_row) {
  if (first_row < 1 || last_row > rows_ || first_row > last_row) return 5;
  first_ = first_row;
  last_ = last_row;
  row_ = first_row;
  column_ = 1;
  return 0;
}

int TextScreen::LocateText(int row, int column) {
  if (row < first_ || row > last_ || column < 1 || column > kColumns) return 5;
  // Ends the open line, or text printed after the jump would be joined to it in the sink. A
  // refused position returns earlier and leaves the line open.
  FlushLine();
  row_ = row;
  column_ = column;
  return 0;
}

std::uint8_t TextScreen::CharAt(int row, int column) const {
  if (row < 1 || row > rows_ || column < 1 || column > kColumns) return ' ';
  return chars_[Index(row, column)];
}

void TextScreen::DrawCell(int row, int column) {
  if (!graphics_) return;
  // Eight bytes per glyph: character 65 starts at byte 520. Bit 0x80 is the leftmost pixel, and
  // clear bits paint black, which wipes the previous glyph.
  const std::uint8_t* glyph = &kGlyphs[chars_[Index(row, column)] * 8];
  int color = colors_[Index(row, column)];
  int x0 = (column - 1) * 8, y0 = (row - 1) * 8;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      graphics_->PutRaw(x0 + x, y0 + y, (glyph[y] & (0x80 >> x)) ? color : 0);
    }
  }
  drawn_[Index(row, column)] = graphics_->TileGeneration(column - 1, row - 1);
}

void TextScreen::PutCell(int row, int column, std::uint8_t ch, int color) {
  if (row < 1 || row > rows_ || column < 1 || column > kColumns) return;
  size_t i = Index(row, column);
  // Compares the color as it is stored, so 23 counts as 7. The cursor and the open line are not
  // involved here.
  if (chars_[i] == ch && colors_[i] == (color & 15)) return;
  chars_[i] = ch;
  colors_[i] = static_cast<std::uint8_t>(color & 15);
  ++generation_;
  DrawCell(row, column);
}

void TextScreen::ForgetDrawn(int first_row, int last_row) {
  std::fill(drawn_.begin() + static_cast<long>(Index(first_row, 1)),
            drawn_.begin() + static_cast<long>(Index(last_row, kColumns)) + 1, 0);
}

void TextScreen::ClearTextWindow() {
  FlushLine();
  std::fill(chars_.begin() + static_cast<long>(Index(first_, 1)),
            chars_.begin() + static_cast<long>(Index(last_, kColumns)) + 1, ' ');
  ForgetDrawn(first_, last_);
  // Both ends are inclusive pixel rows: a window of rows 2 to 4 clears y 8 to 31.
  if (graphics_) graphics_->FillRaw(0, (first_ - 1) * 8, graphics_->width() - 1, last_ * 8 - 1, 0);
  ++generation_;
  row_ = first_;
  column_ = 1;
}

void TextScreen::ClearScreen() {
  int first = first_, last = last_;
  first_ = 1;
  last_ = rows_;
  ClearTextWindow();
  first_ = first;
  last_ = last;
  // The clear left the cursor on row 1, which may lie outside the restored window.
  row_ = first_;
}

void TextScreen::ScrollWindow() {
  // `end` is one past the last cell. In a window of one row `from` equals `end`, so nothing is
  // copied and the row is just blanked.
  size_t from = Index(first_ + 1, 1), to = Index(first_, 1), end = Index(last_, kColumns) + 1;
  std::copy(chars_.begin() + static_cast<long>(from), chars_.begin() + static_cast<long>(end),
            chars_.begin() + static_cast<long>(to));
  std::copy(colors_.begin() + static_cast<long>(from), colors_.begin() + static_cast<long>(end),
            colors_.begin() + static_cast<long>(to));
  std::fill(chars_.begin() + static_cast<long>(Index(last_, 1)),
            chars_.begin() + static_cast<long>(end), ' ');
  // The pixels moved with the cells, but a cell's record of what it drew does not say what the
  // cell below it showed.
  ForgetDrawn(first_, last_);
  if (graphics_) {
    // For a window of rows 5 to 10, 40 pixel rows move from y 40 to y 32, then y 72 to 79 turn
    // black.
    graphics_->MoveRows(first_ * 8, (first_ - 1) * 8, (last_ - first_) * 8);
    graphics_->FillRaw(0, (last_ - 1) * 8, graphics_->width() - 1, last_ * 8 - 1, 0);
  }
  ++generation_;
}

void TextScreen::NewLine() {
  FlushLine();
  column_ = 1;
  if (row_ >= last_) {
    ScrollWindow();
    row_ = last_;
  } else {
    ++row_;
  }
}

void TextScreen::FlushLine() {
  // Tests the flag, not line_, because an empty line that was ended must still reach the sink.
  if (!line_open_) return;
  line_open_ = false;
  if (sink_ && !graphics_) sink_(line_);
  line_.clear();
}

void TextScreen::PrintText(std::string_view text, bool end_line) {
  for (char c : text) {
    // The wrap waits for the next character: 80 characters leave column_ at 81, so filling the
    // bottom row does not scroll yet, and ending the line there advances one row, not two. A wrap
    // also splits the text into two lines for the sink.
    if (column_ > kColumns) NewLine();
    size_t i = Index(row_, column_);
    auto ch = static_cast<std::uint8_t>(c), color = static_cast<std::uint8_t>(color_);
    // The menus rewrite the same lines on every pass: only a different cell is news, and its
    // pixels are drawn again only when graphics were drawn over them since.
    if (chars_[i] != ch || colors_[i] != color) {
      chars_[i] = ch;
      colors_[i] = color;
      ++generation_;
      DrawCell(row_, column_);
    } else if (graphics_ && drawn_[i] != graphics_->TileGeneration(column_ - 1, row_ - 1)) {
      DrawCell(row_, column_);
    }
    line_ += c;
    line_open_ = true;
    ++column_;
  }
  if (end_line) {
    line_open_ = true;
    NewLine();
  }
}

const std::vector<std::uint8_t>& TextScreen::TextModePixels() {
  if (rendered_generation_ == generation_ && !text_pixels_.empty()) return text_pixels_;
  rendered_generation_ = generation_;
  text_pixels_.assign(640 * 400, 0);
  // Only 25 rows of 16 pixels fit into the 400 lines.
  int rows = std::min(rows_, kTextModeRows);
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const std::uint8_t* glyph = &kGlyphs[chars_[Index(row, column)] * 8];
      int color = colors_[Index(row, column)];
      for (int y = 0; y < 16; ++y) {
        // Glyph row 0 serves y 0 and 1, row 1 serves y 2 and 3, and so on.
        std::uint8_t bits = glyph[y / 2];
        std::uint8_t* out = &text_pixels_[static_cast<size_t>((row - 1) * 16 + y) * 640 +
                                          static_cast<size_t>(column - 1) * 8];
        for (int x = 0; x < 8; ++x) out[x] = (bits & (0x80 >> x)) ? color : 0;
      }
    }
  }
  return text_pixels_;
}

}  // namespace qv
