// The help window: a framed menu of topics in the middle of the screen, worked with the mouse
// alone, and the page of text behind each topic.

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

// The window's screen block, and the viewport inside its double frame, at 640x480.
constexpr int kLeft = 100, kTop = 70, kRight = 540, kBottom = 320;
constexpr int kInnerLeft = 103, kInnerTop = 73, kInnerRight = 537, kInnerBottom = 317;

// The text cells that lie wholly inside the viewport. Everything the window prints falls in
// them, so they are all the text it has to blank and to give back.
constexpr int kFirstRow = 11, kLastRow = 39, kFirstColumn = 14, kLastColumn = 67;

// The pointer is put back here after every step of the highlight; a step needs more than
// kStepPixels of vertical movement away from where it then reads.
constexpr int kCentreX = 320, kCentreY = 240;
constexpr int kStepPixels = 3;
constexpr int kEscape = 27;

bool IsMenuKey(int key) { return key == kKeyUp || key == kKeyDown || key == kEscape; }
bool IsEscape(int key) { return key == kEscape; }

// At 640x350 the same window stands eight text rows higher, so that all of it, pages included,
// lies above the button bar (y 256 against the bar's 312); it is placed on whole text rows so
// that its text keeps the cells it has at 640x480.
int RowShift(int screen_mode) { return screen_mode == 9 ? -8 : 0; }

const char* const kTitle = "Quorvinta Ver 3.1  HELP MENU";
const char* const kInstruction = "Select option with mouse and press either button.";

// Text is drawn straight into its cells and is not clipped by the viewport; clearing the
// viewport only blanks the pixels. The cells under the window are kept and blanked alongside,
// so that the text screen always says what the picture shows.
class WindowCells {
 public:
  WindowCells(const TextScreen& text, int shift) : shift_(shift) {
    for (int row = kFirstRow + shift; row <= kLastRow + shift; ++row) {
      for (int column = kFirstColumn; column <= kLastColumn; ++column) {
        size_t i = Index(row, column);
        cells_.push_back({text.chars()[i], text.colors()[i]});
      }
    }
  }
  void PutBack(TextScreen& text) const {
    size_t k = 0;
    for (int row = kFirstRow + shift_; row <= kLastRow + shift_; ++row) {
      for (int column = kFirstColumn; column <= kLastColumn; ++column, ++k) {
        text.PutCell(row, column, cells_[k].ch, cells_[k].color);
      }
    }
  }
  static void Blank(TextScreen& text, int shift) {
    for (int row = kFirstRow + shift; row <= kLastRow + shift; ++row) {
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
  int shift_;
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

void ClearWindow(Platform& p, int shift) {
  p.ClearViewport();
  WindowCells::Blank(p.text(), shift);
}

// Centred on column 40; a name of odd length would start half a column in, and the half goes to
// the even neighbour (31.5 -> 32, 30.5 -> 30).
int TopicColumn(std::string_view name) {
  return static_cast<int>(RoundHalfEven(40 - static_cast<double>(name.size()) / 2));
}

void DrawMenu(Platform& p, int selected, int shift) {
  p.SetTextColor(14);
  p.LocateText(11 + shift, 26);
  p.PrintText(kTitle);
  p.LocateText(39 + shift, 17);
  p.PrintText(kInstruction);
  for (int topic = 1; topic <= kHelpTopics; ++topic) {
    std::string_view name = HelpTopicName(topic);
    p.SetTextColor(topic == selected ? 15 : 10);
    p.LocateText(2 * topic + 13 + shift, TopicColumn(name));
    p.PrintText(name);
  }
}

void ShowPage(Platform& p, int topic, int shift) {
  p.SetTextColor(10);
  int row = 12 + shift;
  for (std::string_view line : HelpPage(topic)) {
    if (row > 12 + shift + 2 * (kHelpPageRows - 1)) break;
    p.LocateText(row, 15);
    p.PrintText(line);
    row += 2;
  }
}

// The topic printed on the text row under pointer row `y`, or the nearer end beyond them; a row
// between two topics goes to the upper one.
int TopicAt(int y, int shift) {
  const int row = y / 8 + 1;
  return std::clamp((row - 13 - shift) / 2, 1, kHelpTopics);
}

// The middle of a topic's text row, where the pointer goes when a key steps to the topic.
int TopicY(int topic, int shift) { return (2 * topic + 12 + shift) * 8 + 4; }

// With the playing aids on (`follow`) the pointer shows over the window and the topic under it is
// the one highlighted, instead of a step of the pointer moving the highlight from wherever the
// pointer was put back.
void RunHelpWindow(Platform& p, int shift, bool follow) {
  const int dy = 8 * shift;
  const int top = kTop + dy, bottom = kBottom + dy, centre_y = kCentreY + dy;
  const PixelBlock under = p.SaveBlock(kLeft, top, kRight, bottom);
  const WindowCells cells_under(p.text(), shift);
  p.SetViewport(kLeft, top, kRight, bottom);
  ClearWindow(p, shift);
  p.OutlineBox(kLeft, top, kRight, bottom, 15);
  p.OutlineBox(kLeft + 2, top + 2, kRight - 2, bottom - 2, 15);
  p.SetViewport(kInnerLeft, kInnerTop + dy, kInnerRight, kInnerBottom + dy);
  p.SetTextWindow(1, p.text().rows());

  // Opened from the clock button, the press that opened the window may not have been taken yet.
  // It must not count as a choice: with "CONTINUE WITH GAME" selected it would close the window
  // before it was ever seen.
  ClickCounted(p);

  int selected = 1;
  bool redraw = true;
  int reference_y = centre_y;
  bool shown = false;  // the pointer shown over the menu, with `follow` alone
  auto hide = [&] {
    if (shown) p.HidePointer();
    shown = false;
  };
  if (follow) p.SetPointerPosition(kCentreX, TopicY(selected, shift));
  for (;;) {
    p.DisableTicks();
    if (redraw) {
      hide();
      DrawMenu(p, selected, shift);
      if (!follow) {
        p.SetPointerPosition(kCentreX, centre_y);
        reference_y = p.PointerPosition().y;
      }
      redraw = false;
    }
    int y = p.PointerPosition().y;
    if (follow) {
      if (!shown) p.ShowPointer();
      shown = true;
      const int under = TopicAt(y, shift);
      redraw = under != selected;
      selected = under;
    } else if (y < reference_y - kStepPixels) {
      --selected;
      redraw = true;
    } else if (y > reference_y + kStepPixels) {
      ++selected;
      redraw = true;
    }
    // A step past either end redraws all the same, and so puts the pointer back.
    selected = std::clamp(selected, 1, kHelpTopics);
    if (!ClickCounted(p, IsMenuKey)) {
      // Up and Down step as the pointer does; Escape closes as CONTINUE WITH GAME does.
      const int key = p.WaitingKey();
      if (key == kNoKey) continue;
      p.TakeWaitingKey();
      if (key == kEscape) break;
      selected = std::clamp(selected + (key == kKeyUp ? -1 : 1), 1, kHelpTopics);
      if (follow) p.SetPointerPosition(kCentreX, TopicY(selected, shift));
      redraw = true;
      continue;
    }
    if (selected == 1) break;
    hide();
    ClearWindow(p, shift);
    ShowPage(p, selected, shift);
    // The click that closes the page chooses nothing; nor does Escape, which closes it too.
    while (!ClickCounted(p, IsEscape)) {
      if (p.WaitingKey() == kEscape) {
        p.TakeWaitingKey();
        break;
      }
    }
    ClearWindow(p, shift);
    redraw = true;
  }

  hide();
  p.ResetViewport();
  cells_under.PutBack(p.text());
  p.RestoreBlock(kLeft, top, under);
}

}  // namespace

void HelpMenu(Game& game) {
  Platform& p = game.platform;
  // Left stopped when the window closes, on purpose: whoever opened it starts the clock again.
  p.DisableTicks();
  PointerHidden hidden(p);
  const TextPlace place = RememberText(p.text());
  RunHelpWindow(p, RowShift(game.settings.screen_mode), game.aids.on);
  PutTextBack(p, place);
}

}  // namespace qv
