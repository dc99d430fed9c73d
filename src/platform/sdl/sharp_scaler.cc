/*
 * Enlarges a frame to an arbitrary output size while blurring only the output pixels that straddle
 * two source pixels. Configure works out one sampling table per axis, and the other methods read
 * these tables, so it has to run again whenever the frame size or the destination changes. ToRgb
 * turns palette indices into colours, OutputOf tells which output a changed frame area touches,
 * and Scale draws such an area from the colours.
 */
#include "platform/sdl/sharp_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/backend.h"

namespace qv {
namespace {

// The two colours mixed with `w`/256 of the second, channel by channel; red and blue go
// together, as their sums never reach into each other.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, unsigned w) {
  // Weights stay in 0..255 here. Even the full sum for red, 0xFF0000 * 256, still fits in 32 bits.
  if (w == 0) return a;
  unsigned v = 256 - w;
  std::uint32_t rb = (((a & 0xFF00FFu) * v + (b & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
  std::uint32_t g = (((a & 0x00FF00u) * v + (b & 0x00FF00u) * w) >> 8) & 0x00FF00u;
  return rb | g;
}

}  // namespace

// `rgb` is laid out as the whole frame, not as `r` alone, and `r` is not clipped, so it must lie
// inside the frame.
void ToRgb(const std::uint8_t* pixels, int frame_w, const PixelRect& r, std::uint32_t* rgb) {
  for (int y = r.y; y < r.y + r.h; ++y) {
    size_t at = static_cast<size_t>(y) * frame_w;
    for (int x = r.x; x < r.x + r.w; ++x) rgb[at + x] = kPalette[pixels[at + x] & 15];
  }
}

// With 2 frame pixels, factor 2 and 5 outputs, output 2 samples at 2.5 * 4 / 5 - 0.5 = 1.5,
// halfway between the two pixels, and gets weight 128. The other four fall within one source pixel
// and stay pure.
SharpScaler::Axis SharpScaler::MakeAxis(int frame, int factor, int out) {
  Axis a;
  a.from.resize(static_cast<size_t>(out));
  a.next.resize(static_cast<size_t>(out));
  a.weight.resize(static_cast<size_t>(out));
  // An empty range, first above last, remains for a source pixel that no output samples, as
  // happens when shrinking.
  a.first_out.assign(static_cast<size_t>(frame), out);
  a.last_out.assign(static_cast<size_t>(frame), -1);
  int big = frame * factor;
  for (int d = 0; d < out; ++d) {
    // The centre of output pixel d on the enlarged picture, sampled between the centres of its
    // pixels and held at the edges, as a linear texture filter samples.
    double u = std::clamp((d + 0.5) * big / out - 0.5, 0.0, big - 1.0);
    int k = static_cast<int>(std::floor(u));
    auto w = static_cast<int>(std::lround((u - k) * 256));
    int first = k / factor, second = std::min(k + 1, big - 1) / factor;
    // Rounding can reach 256, which means the second pixel alone.
    if (w >= 256) first = second;
    if (first == second) w = 0;
    // An unused neighbour must not widen the ranges recorded below.
    if (w == 0) second = first;
    a.from[static_cast<size_t>(d)] = first;
    a.next[static_cast<size_t>(d)] = second;
    a.weight[static_cast<size_t>(d)] = static_cast<std::uint16_t>(w);
    for (int s : {first, second}) {
      a.first_out[static_cast<size_t>(s)] = std::min(a.first_out[static_cast<size_t>(s)], d);
      a.last_out[static_cast<size_t>(s)] = std::max(a.last_out[static_cast<size_t>(s)], d);
    }
  }
  return a;
}

void SharpScaler::Configure(int frame_w, int frame_h, const Rect& dest) {
  frame_w_ = frame_w;
  frame_h_ = frame_h;
  dest_ = dest;
  if (frame_w <= 0 || frame_h <= 0 || dest.w <= 0 || dest.h <= 0) {
    // Empty tables go with an empty `dest_`, which makes OutputOf and Scale stop before indexing
    // them.
    x_ = y_ = {};
    dest_ = {};
    return;
  }
  Factors f = PrescaleFactors(frame_w, frame_h, dest, 0);
  x_ = MakeAxis(frame_w, f.x, dest.w);
  y_ = MakeAxis(frame_h, f.y, dest.h);
}

// Neighbouring source pixels may share a blended output, so the results for adjacent areas can
// overlap.
Rect SharpScaler::OutputOf(const PixelRect& r) const {
  int x1 = std::max(r.x, 0), x2 = std::min(r.x + r.w, frame_w_) - 1;
  int y1 = std::max(r.y, 0), y2 = std::min(r.y + r.h, frame_h_) - 1;
  if (dest_.w <= 0 || x1 > x2 || y1 > y2) return {};
  int left = dest_.w, right = -1, top = dest_.h, bottom = -1;
  for (int x = x1; x <= x2; ++x) {
    left = std::min(left, x_.first_out[static_cast<size_t>(x)]);
    right = std::max(right, x_.last_out[static_cast<size_t>(x)]);
  }
  for (int y = y1; y <= y2; ++y) {
    top = std::min(top, y_.first_out[static_cast<size_t>(y)]);
    bottom = std::max(bottom, y_.last_out[static_cast<size_t>(y)]);
  }
  if (right < left || bottom < top) return {};
  return {dest_.x + left, dest_.y + top, right - left + 1, bottom - top + 1};
}

// `out` is in the coordinates of `to`, and `pitch` counts pixels, not bytes.
void SharpScaler::Scale(const std::uint32_t* frame, const Rect& out, std::uint32_t* to,
                        int pitch) const {
  int x1 = std::max(out.x, dest_.x) - dest_.x;
  int x2 = std::min(out.x + out.w, dest_.x + dest_.w) - dest_.x;
  int y1 = std::max(out.y, dest_.y) - dest_.y;
  int y2 = std::min(out.y + out.h, dest_.y + dest_.h) - dest_.y;
  if (x1 >= x2 || y1 >= y2) return;
  auto row_of = [&](int oy) { return to + static_cast<size_t>(dest_.y + oy) * pitch + dest_.x; };
  for (int oy = y1; oy < y2; ++oy) {
    auto i = static_cast<size_t>(oy);
    std::uint32_t* line = row_of(oy);
    // Output rows made from the same frame rows with the same weight are the same: most rows
    // of a whole-number enlargement are copies of the one above.
    if (oy > y1 && y_.from[i] == y_.from[i - 1] && y_.next[i] == y_.next[i - 1] &&
        y_.weight[i] == y_.weight[i - 1]) {
      // The row above is copied only if this call drew it; above `y1` the target may hold an older
      // picture.
      std::memcpy(line + x1, row_of(oy - 1) + x1, static_cast<size_t>(x2 - x1) * sizeof *line);
      continue;
    }
    const std::uint32_t* upper = frame + static_cast<size_t>(y_.from[i]) * frame_w_;
    const std::uint32_t* lower = frame + static_cast<size_t>(y_.next[i]) * frame_w_;
    unsigned wy = y_.weight[i];
    for (int ox = x1; ox < x2; ++ox) {
      auto j = static_cast<size_t>(ox);
      int a = x_.from[j], b = x_.next[j];
      unsigned wx = x_.weight[j];
      std::uint32_t c = Mix(upper[a], upper[b], wx);
      if (wy != 0) c = Mix(c, Mix(lower[a], lower[b], wx), wy);
      // Mix does not preserve the top byte, so it is set here.
      line[ox] = 0xFF000000u | c;
    }
  }
}

}  // namespace qv
