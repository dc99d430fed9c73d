#pragma once
// The picture scaled to the window in software, by parts: a whole-number nearest-neighbour
// enlargement, then a smooth scale the rest of the way, which only blends across the seams of
// enlarged pixels. Both steps are folded into one table per axis, so that any rectangle of the
// window can be worked out alone from the frame: a changed clock costs its own pixels only.
// Plain arithmetic, apart from SDL, so that it can be tested alone.

#include <cstdint>
#include <vector>

#include "platform/framebuffer.h"
#include "platform/window/view_geometry.h"

namespace qv {

// The palette indices of `r` in `pixels` (a frame `frame_w` wide) as 0xRRGGBB at the same
// places in `rgb`.
void ToRgb(const std::uint8_t* pixels, int frame_w, const PixelRect& r, std::uint32_t* rgb);

class SharpScaler {
 public:
  // A frame of `frame_w` x `frame_h` shown in `dest` (output pixels).
  void Configure(int frame_w, int frame_h, const Rect& dest);
  bool ConfiguredFor(int frame_w, int frame_h, const Rect& dest) const {
    return frame_w == frame_w_ && frame_h == frame_h_ && dest == dest_;
  }
  const Rect& dest() const { return dest_; }

  // The output pixels whose colour depends on any pixel of `r` (frame pixels).
  Rect OutputOf(const PixelRect& r) const;
  // Works out the output pixels of `out` (inside dest) from `frame` (0xRRGGBB, row by row) into
  // `to`, the output picture with `pitch` pixels a row, each as 0xFF000000 | 0xRRGGBB.
  void Scale(const std::uint32_t* frame, const Rect& out, std::uint32_t* to, int pitch) const;

 private:
  // For each output coordinate along one axis: the two frame coordinates it blends and the
  // weight of the second in 1/256; and for each frame coordinate the output range it reaches.
  struct Axis {
    std::vector<int> from;
    std::vector<int> next;
    std::vector<std::uint16_t> weight;
    std::vector<int> first_out;
    std::vector<int> last_out;
  };
  static Axis MakeAxis(int frame, int factor, int out);

  int frame_w_ = 0;
  int frame_h_ = 0;
  Rect dest_;
  Axis x_;
  Axis y_;
};

}  // namespace qv
