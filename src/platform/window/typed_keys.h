#pragma once
// Typed text as the program's key codes.

#include <vector>

namespace qv {

// A typed character that the text screen has no glyph for: the keyboard refuses it with a beep.
inline constexpr int kNoGlyph = -2;

// The characters of UTF-8 text as the program's 8-bit keyboard gives them: printable ASCII as
// itself, any other character as its code page 437 code (e with acute is 130), or kNoGlyph when
// the code page lacks it (a euro sign, an emoji). Control characters, which come as keys of their
// own, and broken sequences give nothing.
std::vector<int> TypedKeys(const char* utf8);

}  // namespace qv
