#pragma once
// 8-bit palette PNG files of indexed pictures (palette index = color index), as both backends
// write them and read them back; and PNG pictures read into 0xAARRGGBB pixels.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// Returns false with a message in `error` when the file cannot be written.
bool WritePalettePng(const std::string& path, int width, int height, const std::uint8_t* pixels,
                     std::string& error);

struct IndexedPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // palette indices, row by row
};

// Reads an 8-bit palette PNG file as its indices, as they were written, whatever the palette's
// colors; false for a file that cannot be read or holds another kind of picture.
bool ReadPalettePng(const std::string& path, IndexedPicture& picture);

struct ArgbPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, row by row
};

// Decodes a PNG held in memory; false when it is none.
bool ReadPng(const std::uint8_t* data, std::size_t size, ArgbPicture& picture);

}  // namespace qv
