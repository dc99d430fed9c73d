/*
 * Writes and reads 8-bit palette PNG files whose bytes are color indices, and decodes PNG data in
 * memory into 32-bit pixels. The two file functions use libpng's row-by-row interface, where an
 * error jumps back to a setjmp point that cleans up; the in-memory decoder uses the simplified
 * png_image interface, which reports failure by return value. No state is shared between calls.
 */
#include "platform/png.h"

#include <png.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/backend.h"

namespace qv {

bool WritePalettePng(const std::string& path, int width, int height, const std::uint8_t* pixels,
                     std::string& error) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports a failure in any later call by jumping back here, so this branch also cleans up
  // after a half-written file. The null tests come first because png_jmpbuf needs a valid png.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    error = path + ": cannot write PNG";
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) {
    // Each cast keeps only the low byte: an entry 0xAA5500 gives red 0xAA, green 0x55 and blue
    // 0x00.
    palette[i].red = static_cast<png_byte>(kPalette[i] >> 16);
    palette[i].green = static_cast<png_byte>(kPalette[i] >> 8);
    palette[i].blue = static_cast<png_byte>(kPalette[i]);
  }
  png_set_PLTE(png, info, palette, 16);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // Rows are packed without padding: at width 640, row 2 starts at byte 1280.
    png_write_row(png, const_cast<png_bytep>(pixels + static_cast<size_t>(y) * width));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes what stdio still buffers, so a full disk may show up only here.
  bool ok = std::fclose(file) == 0;
  if (!ok) error = path + ": " + std::strerror(errno);
  return ok;
}

bool ReadPalettePng(const std::string& path, IndexedPicture& picture) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  // One byte per index is what the buffer below is sized for; truecolor rows would overrun it.
  const bool indexed =
      png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && png_get_bit_depth(png, info) == 8;
  if (indexed) {
    picture.width = static_cast<int>(png_get_image_width(png, info));
    picture.height = static_cast<int>(png_get_image_height(png, info));
    picture.pixels.assign(static_cast<std::size_t>(picture.width) * picture.height, 0);
    for (int y = 0; y < picture.height; ++y) {
      png_read_row(png, picture.pixels.data() + static_cast<std::size_t>(y) * picture.width,
                   nullptr);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return indexed;
}

bool ReadPng(const std::uint8_t* data, std::size_t size, ArgbPicture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) return false;
  // BGRA bytes in memory are 0xAARRGGBB words on a little-endian machine, ARGB on a big one.
  image.format = std::endian::native == std::endian::little ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
  // A row stride of 0 means tightly packed rows, matching the buffer's size.
  if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace qv
