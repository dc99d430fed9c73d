#pragma once
// The button bar that every screen shares. A screen declares its bar as data: for each button
// its number, its label (a drawing string), its help line and what a click on it does. One
// function draws a bar from that, one writes the help line of the button under the pointer, and
// one runs the action of the button clicked.
//
// To add a button to a screen: add a row to the screen's table (number, label x, label, help,
// action) and write the action as a member of the screen returning what comes next.

#include <span>
#include <string>
#include <string_view>

#include "game/game.h"
#include "screen/layout.h"

namespace qv {

// The bars, by the order of the menus' help columns.
enum class MenuId { kMainMenu = 1, kOptionsMenu, kPlayBar, kGameMenu, kSetupMenu };

// What a screen does after a click: poll on, redraw itself, or leave.
enum class Next { kPoll, kRedraw, kLeave };

// The face of one button.
struct ButtonFace {
  int number = 0;          // 1..9; button 10 is the clock, which every bar has
  bool boxed = true;       // false: not drawn (a screen's text stands there), yet it may have help
  int label_x = 0;         // the label's pen starts at (label_x, the base line)
  std::string_view label;  // drawing commands after that start; empty: an empty button
  std::string_view help;   // the status-line help; empty: the bar's default
};

// The help line of the clock, the same in every bar.
inline constexpr std::string_view kClockHelp =
    "Activate the HELP menu. In case you can't figure it out, this is a clock";
inline constexpr std::string_view kMenuHelp =
    "Select one of the bottom choices with either mouse button";
// The QUIT label on button 9, the same in every bar that has one.
inline constexpr std::string_view kQuitLabel =
    "U20R10D20L10R7H3F6H3 BR8 U20D20R10U20D20 BR5R10L5U20L5R10 BD20BR8 U20L5R10";
inline constexpr int kQuitLabelX = 520;

template <class Screen>
struct Button {
  ButtonFace face;
  Next (Screen::*click)() = nullptr;  // null: a click does nothing
};

template <class Screen>
struct ButtonBar {
  MenuId id;
  std::string_view default_help;
  std::span<const Button<Screen>> buttons;

  const ButtonFace* Face(int number) const {
    for (const Button<Screen>& b : buttons) {
      if (b.face.number == number) return &b.face;
    }
    return nullptr;
  }
  // The help line for the button under the pointer (0 for none).
  std::string_view Help(int number) const {
    if (number == 10) return kClockHelp;
    const ButtonFace* face = Face(number);
    return face && !face->help.empty() ? face->help : default_help;
  }
  // The boxes of the bar, with the clock's, and then the labels in yellow.
  void Draw(Game& game) const;
  // Runs the action of the button under the pointer; kPoll where it has none.
  Next Click(Game& game, Screen& screen) const;
};

// Draws the empty button n (1..10), erasing its label.
void DrawButton(Game& game, int n);
// The button under the pointer, 0 for none; opens the help window while a button is held on the
// clock (button 10).
int ButtonUnderPointer(Game& game);
// The button clicked: the one a function key pressed in the ClickCounted that counted the click
// (F10 opens the help window, as a button held on the clock does), else the button under the
// pointer as ButtonUnderPointer gives it.
int ButtonHit(Game& game);
// Draws one label; the first of a bar sets the yellow pen.
void DrawLabel(Game& game, const ButtonFace& face, bool first);
// Writes "Help : " + text + "." on the status line, blank-padded to the full width.
void ShowStatusHelpLine(Game& game, std::string_view text);
// Writes the help line of the button under the pointer.
template <class Screen>
void ShowStatusHelp(Game& game, const ButtonBar<Screen>& bar) {
  ShowStatusHelpLine(game, bar.Help(ButtonUnderPointer(game)));
}

// Asks a yes/no question on buttons 5 and 6; kTrue only for a click on YES, F5 or Y (in either
// case). N, Escape and F6 answer no, as a click anywhere but on YES does.
int ConfirmBox(Game& game, const std::string& question);

// The keys that stand for a click of the left button where the pointer is: Enter and Space, and
// Shift+Enter and Ctrl+Enter, the keyboard's right and both buttons.
bool IsClickKey(int key);
// Keys that a screen reads itself in a wait for a click.
using OwnKeys = bool (*)(int key);
// One pass of the wait for a click that ends every menu's loop: true once either counter moved,
// or a waiting key stood for a click: F1 to F10 press the buttons 1 to 10 (ButtonHit then gives
// that button), a click key clicks where the pointer is. Every other key is dropped, unless
// `own` takes it: then it is left waiting, at the front, for the caller.
bool ClickCounted(Platform& platform, OwnKeys own = nullptr);

template <class Screen>
void ButtonBar<Screen>::Draw(Game& game) const {
  for (const Button<Screen>& b : buttons) {
    if (b.face.boxed) DrawButton(game, b.face.number);
  }
  DrawButton(game, 10);
  bool first = true;
  for (const Button<Screen>& b : buttons) {
    if (b.face.label.empty()) continue;
    DrawLabel(game, b.face, first);
    first = false;
  }
}

template <class Screen>
Next ButtonBar<Screen>::Click(Game& game, Screen& screen) const {
  const int number = ButtonHit(game);
  for (const Button<Screen>& b : buttons) {
    if (b.face.number == number && b.click) return (screen.*b.click)();
  }
  return Next::kPoll;
}

}  // namespace qv
