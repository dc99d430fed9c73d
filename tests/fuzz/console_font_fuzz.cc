// Any bytes as an unpacked console font, read as the window reads the text screen's font: the
// reader refuses with a reason, or gives 256 glyphs each of which is one of the font's own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/sdl/console_font.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qv::Glyphs8x16 glyphs{};
  std::string error;
  if (!qv::ParseConsoleFont(data, size, &glyphs, &error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  // Whichever the header, the glyphs lie somewhere in the data: each one given is found there.
  for (int ch = 0; ch < 256; ++ch) {
    const std::uint8_t* glyph = glyphs.data() + ch * 16;
    bool found = false;
    for (std::size_t at = 0; !found && at + 16 <= size; ++at) {
      found = std::memcmp(data + at, glyph, 16) == 0;
    }
    if (!found) std::abort();
  }
  return 0;
}
