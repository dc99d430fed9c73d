#include "screen/buttons.h"

#include <array>

#include "platform/conversions.h"
#include "platform/guards.h"

namespace qv {
namespace {

const BarLayout& LayoutOf(const Game& game) { return BarLayoutFor(game.settings.screen_mode); }

// YES and NO of the yes/no question; a click anywhere else counts as NO.
struct Question {};
constexpr std::array<Button<Question>, 2> kQuestionButtons = {{
    {{5,
      true,
      265,
      "BR10 U10H5U5D5F5E5U5 BD20BR5 R10L10U10R10L10U10R10 BD20BR5R10U10L10U10R10",
      {}},
     nullptr},
    {{6, true, 329, "U20F20U20 BD20BR10 U20R20D20L20", {}}, nullptr},
}};
constexpr ButtonBar<Question> kQuestionBar{MenuId::kMainMenu, kMenuHelp, kQuestionButtons};

// The button a function key pressed, from the ClickCounted that took the key until ButtonHit
// answers it or the next ClickCounted begins, so that a key that ended some other wait for a
// click presses nothing later. Kept per platform: each runs a game of its own.
struct KeyButton {
  const Platform* platform = nullptr;
  int button = 0;
};
thread_local KeyButton key_button;

bool IsAnswerKey(int key) {
  return key == 'y' || key == 'Y' || key == 'n' || key == 'N' || key == 27;
}

}  // namespace

void DrawButton(Game& game, int n) {
  Platform& p = game.platform;
  const BarLayout& l = LayoutOf(game);
  const int x = 64 * n - 60;
  PointerHidden hidden(p);
  p.FillBox(x + l.face_left, l.face_top, x + l.face_right, l.face_bottom, 6);
  p.OutlineBox(x + l.outline_left, l.outline_top, x + l.outline_right, l.outline_bottom, 15);
}

int ButtonHit(Game& game) {
  if (key_button.platform == &game.platform && key_button.button != 0) {
    const int button = key_button.button;
    key_button = {};
    if (button == 10 && game.open_help) game.open_help();
    return button;
  }
  return ButtonUnderPointer(game);
}

int ButtonUnderPointer(Game& game) {
  Platform& p = game.platform;
  auto [x, y] = p.PointerPosition();
  int button = 0;
  if (y >= LayoutOf(game).button_top) {
    for (int n = 1; n <= 10; ++n) {
      if (x >= 64 * n - 60 && x <= 64 * n) button = n;
    }
  }
  int left = p.LeftHeld();
  int right = p.RightHeld();
  if (button == 10 && (left || right) && game.open_help) game.open_help();
  return button;
}

void DrawLabel(Game& game, const ButtonFace& face, bool first) {
  std::string text = first ? "C14 BM" : "BM";
  text += std::to_string(face.label_x);
  text += ',';
  text += LayoutOf(game).label_base;
  text += face.label;
  game.platform.RunDrawString(text);
}

void ShowStatusHelpLine(Game& game, std::string_view text) {
  std::string line = "Help : ";
  line += text;
  line += '.';
  if (line.size() < 80) line.append(80 - line.size(), ' ');
  Platform& p = game.platform;
  p.SetTextColor(10);
  p.LocateText(game.settings.status_row, 1);
  p.PrintText(line);
}

bool IsClickKey(int key) {
  return key == 13 || key == ' ' || key == kKeyShiftEnter || key == kKeyCtrlEnter;
}

bool ClickCounted(Platform& platform, OwnKeys own) {
  int right = platform.RightPresses();
  int left = platform.LeftPresses();
  key_button = {};
  if (right != 0 || left != 0) return true;
  for (int key = platform.WaitingKey(); key != kNoKey; key = platform.WaitingKey()) {
    if (own != nullptr && own(key)) return false;
    platform.TakeWaitingKey();
    if (const int n = FunctionKeyNumber(key); n >= 1 && n <= 10) {
      key_button = {&platform, n};
      return true;
    }
    if (IsClickKey(key)) return true;
  }
  return false;
}

int ConfirmBox(Game& game, const std::string& question) {
  Platform& p = game.platform;
  {
    PointerHidden hidden(p);
    TicksDisabled ticks(p);
    p.ClearTextWindow();
    kQuestionBar.Draw(game);
    // The question goes on the line below the status line, centred on column 40.
    p.SetTextColor(15);
    p.LocateText(game.settings.status_row + 1,
                 static_cast<int>(RoundHalfEven(40 - static_cast<double>(question.size()) / 2)));
    p.PrintText(question);
  }
  for (;;) {
    if (ClickCounted(p, IsAnswerKey)) return ButtonHit(game) == 5 ? kTrue : kFalse;
    const int key = p.WaitingKey();
    if (key != kNoKey) {
      p.TakeWaitingKey();
      return key == 'y' || key == 'Y' ? kTrue : kFalse;
    }
  }
}

}  // namespace qv
