// The help window: a framed menu of topics in the middle of the 640x480 screen, worked with the
// mouse alone, and the page of text behind each topic.

#include "help/help_menu.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "help/help_texts.h"
#include "platform/conversions.h"
#include "platform/guards.h"
#include "screen/buttons.h"

namespace qv {
namespace {

// The window's screen block, and the viewport inside its double frame.
constexpr int kLeft = 100, kTop = 70, kRight = 540, kBottom = 320;
constexpr int kInnerLeft = 103, kInnerTop = 73, kInnerRight = 537, kInnerBottom = 317;

// The text cells that lie wholly inside the viewport. Everything the window prints falls in
// them, so they are all the text it has to blank and to give back.
constexpr int kFirstRow = 11, kLastRow = 39, kFirstColumn = 14, kLastColumn = 67;

// The pointer is put back here after every step of the highlight; a step needs more than
// kStepPixels of vertical movement away from where it then reads.
constexpr int kCentreX = 320, kCentreY = 240;
constexpr int kStepPixels = 3;

const char* const kTitle = "Quorvinta Ver 3.1  HELP MENU";
const char* const kInstruction = "Select option with mouse and press either button.";

// Text is drawn straight into its cells and is not clipped by the viewport; clearing the
// viewport only blanks the pixels. The cells under the window are kept and blanked alongside,
// so that the text screen always says what the picture shows.
class WindowCells {
 public:
  explicit WindowCells(const TextScreen& text) {
    for (int row = kFirstRow; row <= kLastRow; ++row) {
      for (int column = kFirstColumn; column <= kLastColumn; ++column) {
        size_t i = Index(row, column);
        cells_.push_back({text.chars()[i], text.colors()[i]});
      }
    }
  }
  void PutBack(TextScreen& text) const {
    size_t k = 0;
    for (int row = kFirstRow; row <= kLastRow; ++row) {
      for (int column = kFirstColumn; column <= kLastColumn; ++column, ++k) {
        text.PutCell(row, column, cells_[k].ch, cells_[k].color);
      }
    }
  }
  static void Blank(TextScreen& text) {
    for (int row = kFirstRow; row <= kLastRow; ++row) {
      for (int column = kFirstColumn; column <= kLastColumn; ++column) {
        text.PutCell(row, column, ' ', text.colors()[Index(row, column)]);
      }
    }
  }

 private:
  struct Cell {
    std::uint8_t ch, color;
  };
  static size_t Index(int row, int column) {
    return static_cast<size_t>(row - 1) * TextScreen::kColumns + static_cast<size_t>(column - 1);
  }
  std::vector<Cell> cells_;
};

// Where the text cursor stood, in which window, and the color of the text, so that the screen
// under the help goes on printing as if the window had never been there.
struct TextPlace {
  int first_row, last_row, row, column, color;
};

TextPlace RememberText(const TextScreen& text) {
  return {text.window_first(), text.window_last(), text.CursorRow(), text.CursorColumn(),
          text.text_color()};
}

void PutTextBack(Platform& p, const TextPlace& place) {
  p.SetTextWindow(place.first_row, place.last_row);
  if (place.column <= TextScreen::kColumns) {
    p.LocateText(place.row, place.column);
  } else {
    // After a full 80-character line (the status help writes one on every pass) the cursor
    // waits past the last column for the next character to wrap, and no cursor position says
    // so. Printing the last cell again, as it is, leaves the cursor in exactly that state.
    TextScreen& text = p.text();
    int x = (TextScreen::kColumns - 1) * 8, y = (place.row - 1) * 8;
    PixelBlock cell = p.SaveBlock(x, y, x + 7, y + 7);
    size_t i = static_cast<size_t>(place.row - 1) * TextScreen::kColumns + TextScreen::kColumns - 1;
    p.LocateText(place.row, TextScreen::kColumns);
    p.SetTextColor(text.colors()[i]);
    p.PrintText(std::string_view(reinterpret_cast<const char*>(&text.chars()[i]), 1));
    p.RestoreBlock(x, y, cell);
  }
  p.SetTextColor(place.color);
}

void ClearWindow(Platform& p) {
  p.ClearViewport();
  WindowCells::Blank(p.text());
}

// Centred on column 40; a name of odd length would start half a column in, and the half goes to
// the even neighbour (31.5 -> 32, 30.5 -> 30).
int TopicColumn(std::string_view name) {
  return static_cast<int>(RoundHalfEven(40 - static_cast<double>(name.size()) / 2));
}

void DrawMenu(Platform& p, int selected) {
  p.SetTextColor(14);
  p.LocateText(11, 26);
  p.PrintText(kTitle);
  p.LocateText(39, 17);
  p.PrintText(kInstruction);
  for (int topic = 1; topic <= kHelpTopics; ++topic) {
    std::string_view name = HelpTopicName(topic);
    p.SetTextColor(topic == selected ? 15 : 10);
    p.LocateText(2 * topic + 13, TopicColumn(name));
    p.PrintText(name);
  }
}

void ShowPage(Platform& p, int topic) {
  p.SetTextColor(10);
  int row = 12;
  for (std::string_view line : HelpPage(topic)) {
    if (row > 12 + 2 * (kHelpPageRows - 1)) break;
    p.LocateText(row, 15);
    p.PrintText(line);
    row += 2;
  }
}

void RunHelpWindow(Platform& p) {
  const PixelBlock under = p.SaveBlock(kLeft, kTop, kRight, kBottom);
  const WindowCells cells_under(p.text());
  p.SetViewport(kLeft, kTop, kRight, kBottom);
  ClearWindow(p);
  p.OutlineBox(kLeft, kTop, kRight, kBottom, 15);
  p.OutlineBox(kLeft + 2, kTop + 2, kRight - 2, kBottom - 2, 15);
  p.SetViewport(kInnerLeft, kInnerTop, kInnerRight, kInnerBottom);
  p.SetTextWindow(1, p.text().rows());

  // Opened from the clock button, the press that opened the window may not have been taken yet.
  // It must not count as a choice: with "CONTINUE WITH GAME" selected it would close the window
  // before it was ever seen.
  ClickCounted(p);

  int selected = 1;
  bool redraw = true;
  int reference_y = kCentreY;
  for (;;) {
    p.DisableTicks();
    if (redraw) {
      DrawMenu(p, selected);
      p.SetPointerPosition(kCentreX, kCentreY);
      reference_y = p.PointerPosition().y;
      redraw = false;
    }
    int y = p.PointerPosition().y;
    if (y < reference_y - kStepPixels) {
      --selected;
      redraw = true;
    } else if (y > reference_y + kStepPixels) {
      ++selected;
      redraw = true;
    }
    // A step past either end redraws all the same, and so puts the pointer back.
    selected = std::clamp(selected, 1, kHelpTopics);
    if (!ClickCounted(p)) continue;
    if (selected == 1) break;
    ClearWindow(p);
    ShowPage(p, selected);
    // The click that closes the page chooses nothing.
    while (!ClickCounted(p)) {
    }
    ClearWindow(p);
    redraw = true;
  }

  p.ResetViewport();
  cells_under.PutBack(p.text());
  p.RestoreBlock(kLeft, kTop, under);
}

}  // namespace

void HelpMenu(Game& game) {
  Platform& p = game.platform;
  // Left stopped when the window closes, on purpose: whoever opened it starts the clock again.
  p.DisableTicks();
  PointerHidden hidden(p);
  const TextPlace place = RememberText(p.text());
  // The window exists only at 640x480; at 640x350 there is nothing to show.
  if (game.settings.screen_mode != 9) {
    RunHelpWindow(p);
    PutTextBack(p, place);
  }
}

}  // namespace qv
