#pragma once
// Where the picture sits in the window, and how window positions map to screen pixels and back.
// Plain arithmetic, apart from SDL, so that the mapping the mouse depends on can be tested alone.
//
// Every picture is shown at 4:3, as the monitors of the time showed 640x350 and 640x400 as tall
// as 640x480: the picture fills the largest 4:3 rectangle of the renderer's output, centred, and
// the rest of the window is black letterbox.

namespace qv {

// The size every picture is shown at, before scaling to the window.
inline constexpr int kDisplayWidth = 640;
inline constexpr int kDisplayHeight = 480;

struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool operator==(const Rect&) const = default;
};

// The largest 4:3 rectangle centred in an output of `output_w` x `output_h` pixels.
Rect FitPicture(int output_w, int output_h);

// The whole-number factors by which a frame is first enlarged with nearest-neighbour sampling,
// before the final smooth scale to `dest`: the largest that do not overshoot `dest` (at least 1),
// so that the smooth step only ever blends across the edges of enlarged pixels. `max_texture`
// bounds the enlarged size per side (0: no bound).
struct Factors {
  int x = 1;
  int y = 1;
  bool operator==(const Factors&) const = default;
};
Factors PrescaleFactors(int frame_w, int frame_h, const Rect& dest, int max_texture);

// The window size to start at, as a multiple of 640x480: the largest that fits the usable area of
// the desktop (in window coordinates), at least 1.
int InitialScale(int usable_w, int usable_h);

// Window coordinates (the unit of mouse events and window sizes) and renderer output pixels differ
// on HiDPI displays; screen pixels are those of the frame.
struct ViewGeometry {
  int window_w = 640;
  int window_h = 480;
  int output_w = 640;
  int output_h = 480;
  int frame_w = 640;
  int frame_h = 480;
};

struct ScreenPoint {
  int x = 0;
  int y = 0;
  bool inside = false;  // false in the letterbox: the position there is clamped to the picture
  bool operator==(const ScreenPoint&) const = default;
};
ScreenPoint WindowToScreen(const ViewGeometry& g, int window_x, int window_y);

struct WindowPoint {
  int x = 0;
  int y = 0;
  bool operator==(const WindowPoint&) const = default;
};
// The window position over the centre of a screen pixel; WindowToScreen maps it back to the same
// pixel whenever a screen pixel covers at least one window unit.
WindowPoint ScreenToWindow(const ViewGeometry& g, int screen_x, int screen_y);

}  // namespace qv
