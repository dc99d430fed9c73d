#pragma once
// 8-bit palette PNG files of indexed pictures (palette index = color index), as both backends
// write them; and PNG pictures read into 0xAARRGGBB pixels.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// Returns false with a message in `error` when the file cannot be written.
bool WritePalettePng(const std::string& path, int width, int height, const std::uint8_t* pixels,
                     std::string& error);

struct ArgbPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, row by row
};

// Decodes a PNG held in memory; false when it is none.
bool ReadPng(const std::uint8_t* data, std::size_t size, ArgbPicture& picture);

}  // namespace qv
