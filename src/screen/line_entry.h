#pragma once
// The one-line keyboard field of the file names and the time limit: a prompt, then the text
// typed so far with a block cursor after it.

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace qv {

// The full block of the PC character set, drawn after the text as its cursor.
inline constexpr char kBlockCursor = static_cast<char>(219);

// Prints the prompt where the text cursor stands and reads keys until Enter, with Shift or Ctrl
// or without (the text), or Escape (the empty text). Backspace removes the last character; the keys
// that type no text (arrows, function keys) are passed over; every other key is taken as text while
// fewer than `max_length` characters are there, and beeps otherwise. Nothing is erased on return:
// the caller clears the line.
std::string LineEntry(Platform& platform, int max_length, std::string_view prompt);

}  // namespace qv
