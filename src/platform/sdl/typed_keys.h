#pragma once
// Typed text as the program's key codes.

#include <vector>

namespace qv {

// The characters of UTF-8 text that the program's 8-bit keyboard could give, as codes: printable
// ASCII and the printable Latin-1 range. Anything else typed (a euro sign, a broken sequence) has
// no code and is dropped.
std::vector<int> TypedKeys(const char* utf8);

}  // namespace qv
