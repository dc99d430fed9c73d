/*
 * Converts between window positions, output pixels and frame pixels, and works out picture sizes.
 * Both mappings call FitPicture on the output size they are given, so they agree on the letterbox.
 * Nothing is kept between calls; sizes that cannot be mapped give a default result instead of a
 * division by zero.
 */
#include "platform/window/view_geometry.h"

#include <algorithm>
#include <cmath>

namespace qv {

Rect FitPicture(int output_w, int output_h) {
  if (output_w <= 0 || output_h <= 0) return {};
  Rect r;
  // Integer comparison first, so that an exact 4:3 output gets the whole of it.
  if (static_cast<long>(output_w) * 3 >= static_cast<long>(output_h) * 4) {
    r.h = output_h;
    // Adding half the divisor rounds to nearest: height 350 gives 2803 / 6 = 467, not 466.
    r.w = static_cast<int>((static_cast<long>(output_h) * 8 + 3) / 6);  // 4/3, rounded
  } else {
    r.w = output_w;
    r.h = static_cast<int>((static_cast<long>(output_w) * 6 + 4) / 8);  // 3/4, rounded
  }
  r.x = (output_w - r.w) / 2;
  r.y = (output_h - r.h) / 2;
  return r;
}

Factors PrescaleFactors(int frame_w, int frame_h, const Rect& dest, int max_texture) {
  if (frame_w <= 0 || frame_h <= 0) return {};
  // Each axis rounds down on its own: 640x350 in 1440x1080 gives 2 and 3.
  Factors f{std::max(1, dest.w / frame_w), std::max(1, dest.h / frame_h)};
  if (max_texture > 0) {
    while (f.x > 1 && frame_w * f.x > max_texture) --f.x;
    while (f.y > 1 && frame_h * f.y > max_texture) --f.y;
  }
  return f;
}

int InitialScale(int usable_w, int usable_h) {
  return std::max(1, std::min(usable_w / kDisplayWidth, usable_h / kDisplayHeight));
}

ScreenPoint WindowToScreen(const ViewGeometry& g, int window_x, int window_y) {
  Rect d = FitPicture(g.output_w, g.output_h);
  if (d.w <= 0 || g.window_w <= 0 || g.window_h <= 0 || g.frame_w <= 0 || g.frame_h <= 0) {
    return {};
  }
  // The output pixel under the centre of the window unit.
  double px = (window_x + 0.5) * g.output_w / g.window_w;
  double py = (window_y + 0.5) * g.output_h / g.window_h;
  ScreenPoint s;
  // Decided before the clamping below, which would hide a letterbox position.
  s.inside = px >= d.x && px < d.x + d.w && py >= d.y && py < d.y + d.h;
  double sx = std::floor((px - d.x) * g.frame_w / d.w);
  double sy = std::floor((py - d.y) * g.frame_h / d.h);
  // With window and output both 1920x1080, window_x 100 lies left of the picture's edge at 240: sx
  // is -62, clamped to 0.
  s.x = static_cast<int>(std::clamp(sx, 0.0, g.frame_w - 1.0));
  s.y = static_cast<int>(std::clamp(sy, 0.0, g.frame_h - 1.0));
  return s;
}

WindowPoint ScreenToWindow(const ViewGeometry& g, int screen_x, int screen_y) {
  Rect d = FitPicture(g.output_w, g.output_h);
  if (d.w <= 0 || g.output_w <= 0 || g.output_h <= 0 || g.frame_w <= 0 || g.frame_h <= 0) {
    return {};
  }
  double px = d.x + (screen_x + 0.5) * d.w / g.frame_w;
  double py = d.y + (screen_y + 0.5) * d.h / g.frame_h;
  double wx = std::floor(px * g.window_w / g.output_w);
  double wy = std::floor(py * g.window_h / g.output_h);
  // The inner max keeps the upper bound from falling below 0 for an empty window, which std::clamp
  // does not allow.
  return {static_cast<int>(std::clamp(wx, 0.0, std::max(0, g.window_w - 1) * 1.0)),
          static_cast<int>(std::clamp(wy, 0.0, std::max(0, g.window_h - 1) * 1.0))};
}

}  // namespace qv
