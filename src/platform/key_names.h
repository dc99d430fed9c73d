#pragma once
// The names of keys in the headless runner's scripts, which the recorder writes back.

#include <string>
#include <string_view>

namespace qv {

// The key a script's `key` command names: Enter, Escape, Backspace, Tab, Space, Up, Down, Left,
// Right, F1 to F12, Shift+Enter, Ctrl+Enter, or one character as itself; kNoKey for another word.
int KeyByName(std::string_view name);
// The name KeyByName takes for `key`; empty for a key no script command gives ('#' would start
// a comment, and control characters and the upper half of code page 437 have no name).
std::string KeyName(int key);

}  // namespace qv
