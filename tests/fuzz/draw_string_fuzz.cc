// Two drawing strings in a row, sharing the pen and the rotation as the program's strings do:
// the first line of the input, then the rest. Each pair runs once on the whole 640x480 screen
// and once at 640x350 behind a viewport, where nothing outside it may change.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "platform/draw_string.h"
#include "platform/framebuffer.h"

namespace {

// What an "=" argument may be handed: the clock's angles, and values no clock gives.
constexpr double kValues[] = {359.5,
                              0.5,
                              -90,
                              1e9,
                              -1e9,
                              std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(),
                              32767.4,
                              -32768.6};

void RunPair(qv::Framebuffer& screen, std::string_view input) {
  qv::PenRotation rotation;
  const std::size_t cut = input.find('\n');
  const std::string_view first = input.substr(0, cut);
  const std::string_view second = cut == std::string_view::npos ? "" : input.substr(cut + 1);
  for (std::string_view text : {first, second}) {
    const int result = qv::RunDrawString(screen, rotation, text, kValues);
    if (result != 0 && result != 5) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  qv::Framebuffer screen;
  screen.SetMode(12);
  RunPair(screen, input);

  screen.SetMode(9);
  constexpr int kLeft = 100, kTop = 70, kRight = 540, kBottom = 320;
  screen.SetViewport(kLeft, kTop, kRight, kBottom);
  RunPair(screen, input);
  for (int y = 0; y < screen.height(); ++y) {
    for (int x = 0; x < screen.width(); ++x) {
      const bool inside = x >= kLeft && x <= kRight && y >= kTop && y <= kBottom;
      if (!inside && screen.Pixel(x, y) != 0) std::abort();
    }
  }
  return 0;
}
