// Drives SdlBackend on its own for window_test.sh: shows a known picture of the 16 colors with a
// pointer over it, and prints one line per change of input it sees:
//   press left X Y / release left / press right X Y / release right / held both / key CODE
// where CODE is the character itself when printable ASCII, else its number. Escape ends it; typing
// "b" beeps, "w" hides the pointer and puts it at (500, 300), as the help window does, "v" shows
// it again, "s" stops polling for a moment, like a long
// redraw, so that several clicks arrive in one batch, and "d" presents two pictures at once (the
// top left block in color 12, then 13) and stops the clock, so that nothing but the backend's own
// frame pacing can bring the second to the screen; "f" turns on (and again off) a change of every
// pixel once a second, a whole repaint to compare the idle cost with. The picture is 640x480, or
// 640x350 when the display offers only that (QV_DISPLAY=9). Like the menus, it presents on every
// pass whether or not anything changed, and once a second it changes a small square, like the
// clock.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>
#include <utility>
#include <vector>

#include "platform/sdl/sdl_backend.h"

namespace {

// One-pixel stripes of all 16 colors across the top 8 rows (any blur shows), and below them a
// 4x4 grid of blocks, color = column + 4 * band.
std::vector<std::uint8_t> Pattern(int width, int height) {
  std::vector<std::uint8_t> pixels(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int color = y < 8 ? x % 16 : x / 160 + 4 * (y * 4 / height);
      pixels[static_cast<size_t>(y) * width + x] = static_cast<std::uint8_t>(color);
    }
  }
  return pixels;
}

// Four quadrants, one for each pair of mask bits: white and black above, inverted and
// transparent below; hot spot at the top left.
qv::PointerImage QuadrantPointer() {
  qv::PointerImage p;
  p.visible = true;
  for (int row = 0; row < 16; ++row) {
    p.screen_mask[row] = row < 8 ? 0x0000 : 0xFFFF;
    p.cursor_mask[row] = 0xFF00;
  }
  return p;
}

void Say(const char* text) {
  std::fputs(text, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void SayButton(const char* name, int presses, bool was_down, bool down, int x, int y) {
  char line[64];
  if (was_down && (presses > 0 || !down)) {
    std::snprintf(line, sizeof line, "release %s", name);
    Say(line);
  }
  for (int i = 0; i < presses; ++i) {
    std::snprintf(line, sizeof line, "press %s %d %d", name, x, y);
    Say(line);
    if (i < presses - 1 || !down) {
      std::snprintf(line, sizeof line, "release %s", name);
      Say(line);
    }
  }
}

int Run(int argc, char** argv) {
  std::string command_line;
  for (int i = 1; i < argc; ++i) command_line += (i > 1 ? " " : "") + std::string(argv[i]);
  qv::SdlBackend backend(command_line, qv::SdlOptions::FromEnvironment());
  int height = backend.DisplayOffers(12) ? 480 : backend.DisplayOffers(9) ? 350 : 0;
  if (height == 0) {
    Say("no screen mode");
    return 2;
  }
  const int width = 640;
  std::vector<std::uint8_t> pixels = Pattern(width, height);
  qv::Frame frame;
  frame.width = width;
  frame.height = height;
  frame.pixels = pixels.data();
  frame.pointer = QuadrantPointer();

  qv::PointerState& pointer = backend.Pointer();
  bool left_was_down = false, right_was_down = false, both_were_down = false;
  std::int64_t next_tick = backend.NowMs() + 1000;
  bool announced = false;
  bool clock_stopped = false;
  bool full_repaints = false;
  bool whole_next = false;
  int tick = 0;
  auto paint_first_block = [&](int color) {
    for (int y = 8; y < height / 4; ++y) {
      for (int x = 0; x < 160; ++x) pixels[static_cast<size_t>(y) * width + x] = color;
    }
  };
  while (!backend.QuitRequested()) {
    // As the platform does, the demo says what changed since it last presented.
    frame.whole = std::exchange(whole_next, false);
    frame.changed.clear();
    if (!clock_stopped && backend.NowMs() >= next_tick) {
      next_tick += 1000;
      ++tick;
      for (int y = height - 16; y < height; ++y) {
        for (int x = width - 16; x < width; ++x) {
          pixels[static_cast<size_t>(y) * width + x] = tick % 2 ? 0 : 15;
        }
      }
      frame.changed.push_back({width - 16, height - 16, 16, 16});
      if (full_repaints) {
        for (std::uint8_t& p : pixels) p ^= 8;
        frame.whole = true;
      }
    }
    frame.pointer.x = pointer.x;
    frame.pointer.y = pointer.y;
    backend.PointerPositionRead();
    backend.Present(frame);
    backend.Poll(clock_stopped ? backend.NowMs() + 60000 : next_tick);
    if (!announced) {
      char line[32];
      std::snprintf(line, sizeof line, "ready %d %d", width, height);
      Say(line);
      announced = true;
    }

    SayButton("left", pointer.left_presses, left_was_down, pointer.left_down, pointer.x, pointer.y);
    SayButton("right", pointer.right_presses, right_was_down, pointer.right_down, pointer.x,
              pointer.y);
    pointer.left_presses = pointer.right_presses = 0;
    left_was_down = pointer.left_down;
    right_was_down = pointer.right_down;
    bool both = pointer.left_down && pointer.right_down;
    if (both && !both_were_down) Say("held both");
    both_were_down = both;

    for (int key = backend.TakeKey(); key != qv::kNoKey; key = backend.TakeKey()) {
      char line[32];
      if (key >= 32 && key < 127) {
        std::snprintf(line, sizeof line, "key %c", static_cast<char>(key));
      } else {
        std::snprintf(line, sizeof line, "key %d", key);
      }
      Say(line);
      if (key == 27) return 0;
      if (key == 'b') backend.Beep();
      if (key == 'w') {
        frame.pointer.visible = false;
        backend.WarpPointer(500, 300);
      }
      if (key == 'v') frame.pointer.visible = true;
      if (key == 'f') {
        full_repaints = !full_repaints;
        if (!full_repaints) {
          std::vector<std::uint8_t> pattern = Pattern(width, height);
          std::copy(pattern.begin(), pattern.end(), pixels.begin());  // frame.pixels stays valid
          whole_next = true;
        }
      }
      if (key == 's') std::this_thread::sleep_for(std::chrono::milliseconds(400));
      if (key == 'd') {
        clock_stopped = true;
        frame.changed.push_back({0, 8, 160, height / 4 - 8});
        paint_first_block(12);
        backend.Present(frame);
        paint_first_block(13);
        backend.Present(frame);
      }
    }
  }
  Say("quit");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "window_demo: %s\n", e.what());
    return 1;
  }
}
