// Drives SdlBackend for text_font_test.sh: shows a black 640x480 picture and prints "ready";
// then "t" presents the 80x25 text screen (every character of code page 437 in white and a few
// in colours) and "p" the same 640x400 pixels as a plain picture without text cells, each
// followed by "shown t" or "shown p" once the window has had time to draw it. Escape ends it.

#include <cstdio>
#include <exception>
#include <vector>

#include "platform/sdl/sdl_backend.h"
#include "platform/text.h"

namespace {

void Say(const char* text) {
  std::fputs(text, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

int Run() {
  qv::SdlBackend backend("", qv::SdlOptions::FromEnvironment());
  qv::TextScreen text;
  text.EnterTextMode();
  for (int ch = 0; ch < 256; ++ch)
    text.PutCell(2 + ch / 64, 1 + ch % 64, static_cast<std::uint8_t>(ch), 15);
  for (int color = 1; color < 16; ++color)
    text.PutCell(8, color * 2, static_cast<std::uint8_t>('A' + color), color);
  const std::vector<std::uint8_t> text_pixels = text.TextModePixels();
  const std::vector<std::uint8_t> black(640 * 480, 0);

  qv::Frame frame;
  frame.pixels = black.data();
  backend.Present(frame);
  Say("ready");
  while (!backend.QuitRequested()) {
    backend.Poll(backend.NowMs() + 50);
    for (int key = backend.TakeKey(); key != qv::kNoKey; key = backend.TakeKey()) {
      if (key == 27) return 0;
      if (key != 't' && key != 'p') continue;
      qv::Frame shown;
      shown.height = 400;
      shown.pixels = text_pixels.data();
      if (key == 't') {
        shown.text_rows = qv::TextScreen::kTextModeRows;
        shown.text_chars = text.chars().data();
        shown.text_colors = text.colors().data();
      }
      backend.Present(shown);
      // Long enough for the window's frame pacing to bring the picture to the screen.
      for (int i = 0; i < 4; ++i) backend.Poll(backend.NowMs() + 50);
      Say(key == 't' ? "shown t" : "shown p");
    }
  }
  return 0;
}

}  // namespace

int main() {
  try {
    return Run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "text_screen_demo: %s\n", e.what());
    return 1;
  }
}
