#pragma once
// 8-bit palette PNG files of indexed pictures: palette index = color index.

#include <cstdint>
#include <string>

namespace qv {

// Returns false with a message in `error` when the file cannot be written.
bool WritePalettePng(const std::string& path, int width, int height, const std::uint8_t* pixels,
                     std::string& error);

}  // namespace qv
