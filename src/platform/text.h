#pragma once
// Text in 8x8 cells: over the graphics picture (80 columns by 60 or 43 rows), or the 80x25 text
// screen. Output, scrolling and clearing stay inside the text window.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framebuffer.h"

namespace qv {

extern const std::uint8_t kGlyphs[2048];  // code page 437, 8 bytes per character, top row first

class TextScreen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kTextModeRows = 25;

  // Text over the graphics picture of `screen` (after a graphics mode switch).
  void AttachGraphics(Framebuffer* screen);
  // The 80x25 text screen, light grey on black, cursor at the top left.
  void EnterTextMode();
  bool text_mode() const { return graphics_ == nullptr; }

  // Each return value is 0, or 5 for an argument out of range (nothing is done then).
  int SetTextLayout(int columns, int rows);
  int SetTextWindow(int first_row, int last_row);
  int LocateText(int row, int column);
  void SetTextColor(int color) { color_ = color & 15; }
  int text_color() const { return color_; }
  void ClearTextWindow();
  void ClearScreen();
  void PrintText(std::string_view text, bool end_line);

  int CursorRow() const { return row_; }
  // A cursor past column 80 waits for the next character to wrap; it reports column 80 + 1.
  int CursorColumn() const { return column_; }
  int rows() const { return rows_; }
  int window_first() const { return first_; }
  int window_last() const { return last_; }

  // What each cell holds, for the text dump and for the text screen's picture.
  const std::vector<std::uint8_t>& chars() const { return chars_; }
  const std::vector<std::uint8_t>& colors() const { return colors_; }
  std::uint8_t CharAt(int row, int column) const;
  // Writes one cell directly (the command shell's terminal screen uses this).
  void PutCell(int row, int column, std::uint8_t ch, int color);

  // The text screen as a 640x400 picture (every glyph row doubled, as the monitor showed it).
  const std::vector<std::uint8_t>& TextModePixels();
  std::uint64_t generation() const { return generation_; }

  // Receives each line written to the text screen when the line ends.
  void SetLineSink(std::function<void(const std::string&)> sink) { sink_ = std::move(sink); }
  // Hands a line that is still open to the sink.
  void FlushLine();

 private:
  void Reset(int rows);
  void NewLine();
  void ScrollWindow();
  // Draws a cell's glyph into the graphics picture (nothing on the text screen, whose picture
  // is made from the cells when it is presented).
  void DrawCell(int row, int column);
  // The cells of these rows are drawn again when next written, whatever they hold.
  void ForgetDrawn(int first_row, int last_row);
  size_t Index(int row, int column) const {
    return static_cast<size_t>(row - 1) * kColumns + (column - 1);
  }

  Framebuffer* graphics_ = nullptr;
  int rows_ = kTextModeRows;
  int first_ = 1;
  int last_ = kTextModeRows;
  int row_ = 1;
  int column_ = 1;
  int color_ = 7;
  std::vector<std::uint8_t> chars_;
  std::vector<std::uint8_t> colors_;
  // Per cell, the generation of its tile of the graphics picture right after the cell was
  // drawn there: while the tile keeps it, the picture still shows the cell (0: never drawn).
  std::vector<std::uint64_t> drawn_;
  std::vector<std::uint8_t> text_pixels_;
  std::uint64_t generation_ = 1;
  std::uint64_t rendered_generation_ = 0;
  std::function<void(const std::string&)> sink_;
  std::string line_;
  bool line_open_ = false;
};

}  // namespace qv
