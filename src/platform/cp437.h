#pragma once
// Code page 437, the character set of the text screen, and Unicode.

#include <cstdint>
#include <string>

namespace qv {

// The Unicode code point of a character; 0 shows as a blank.
char32_t Cp437ToUnicode(std::uint8_t ch);
// The same as UTF-8, for text dumps and for what a terminal is sent.
std::string Cp437ToUtf8(std::uint8_t ch);
void AppendUtf8(std::string& out, char32_t c);
// The character for a code point; quotes of UTF-8 locales become plain ones, anything else
// that the set lacks becomes '?'.
std::uint8_t Cp437FromUnicode(std::uint32_t code);

}  // namespace qv
