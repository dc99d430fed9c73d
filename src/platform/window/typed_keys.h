#pragma once
// Typed text, and the keys that type none, as the program's key codes.

#include <vector>

namespace qv {

// A typed character that the text screen has no glyph for: the keyboard refuses it with a beep.
inline constexpr int kNoGlyph = -2;

// The characters of UTF-8 text as the program's 8-bit keyboard gives them: printable ASCII as
// itself, any other character as its code page 437 code (e with acute is 130), or kNoGlyph when
// the code page lacks it (a euro sign, an emoji). Control characters, which come as keys of their
// own, and broken sequences give nothing.
std::vector<int> TypedKeys(const char* utf8);

// A key that types no text, as a window system tells it, apart from the system's own codes.
struct ControlKey {
  enum Name { kOther, kLetter, kBackspace, kTab, kEnter, kEscape, kUp, kDown, kLeft, kRight, kF };
  Name name = kOther;
  int number = 0;  // kLetter: 0 for a to 25 for z; kF: 1 to 12
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// The program's code for a key that types no text, kNoKey for one it does not take. Ctrl with a
// letter gives the control codes 1 to 26, as the PC keyboard did (the command shell needs Ctrl+C
// and Ctrl+D); a letter without Ctrl comes as typed text instead. Enter with Shift or Ctrl is a
// key of its own, the keyboard's right button and both buttons on the board.
int ControlKeyCode(const ControlKey& key);

}  // namespace qv
