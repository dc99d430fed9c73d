#pragma once
// Code page 437 characters as UTF-8, for the text dump.

#include <cstdint>
#include <string>

namespace qv {

std::string Cp437ToUtf8(std::uint8_t ch);

}  // namespace qv
