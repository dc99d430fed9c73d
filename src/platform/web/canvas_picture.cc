/*
 * Keeps a copy of the latest frame and a list of rectangles that the canvas has yet to receive.
 * Take copies in the changed pixels, while SetPointer records where the pointer was and where it
 * is now. Compose blends the pointer in only as it writes RGBA, so pixels_ stays free of it and
 * moving the pointer needs no repair of the picture. The caller composes each rectangle of
 * changed() and then calls Uploaded to empty the list.
 */
#include "platform/web/canvas_picture.h"

#include <algorithm>
#include <cstring>

namespace qv {

namespace {

// The most rectangles kept for one upload: a program that draws all over the picture between
// two visits of the browser gets one rectangle around them all.
constexpr std::size_t kMostRects = 32;

// The smallest rectangle holding both: {0, 0, 8, 8} and {16, 8, 8, 8} give {0, 0, 24, 16}.
PixelRect Around(const PixelRect& a, const PixelRect& b) {
  const int x1 = std::min(a.x, b.x), y1 = std::min(a.y, b.y);
  const int x2 = std::max(a.x + a.w, b.x + b.w), y2 = std::max(a.y + a.h, b.y + b.h);
  return {x1, y1, x2 - x1, y2 - y1};
}

}  // namespace

void CanvasPicture::Add(const PixelRect& rect) {
  if (IsEmpty(rect)) return;
  // The program redraws the same places over and over (the clock, a status line).
  if (std::find(changed_.begin(), changed_.end(), rect) != changed_.end()) return;
  if (changed_.size() < kMostRects) {
    changed_.push_back(rect);
    return;
  }
  // The 33rd distinct rectangle folds the list into one. It may cover unchanged pixels, which
  // costs upload time but shows nothing wrong.
  PixelRect all = rect;
  for (const PixelRect& r : changed_) all = Around(all, r);
  changed_.assign(1, all);
}

bool CanvasPicture::Take(const Frame& frame, bool pointer_over) {
  // The first frame comes this way too, as the size starts at 0 by 0. One rectangle over
  // everything replaces the list, so the pointer's old and new places need no entries.
  if (frame.whole || frame.width != width_ || frame.height != height_) {
    width_ = frame.width;
    height_ = frame.height;
    pixels_.assign(frame.pixels, frame.pixels + static_cast<std::size_t>(width_) * height_);
    pointer_ = frame.pointer;
    pointer_over_ = pointer_over;
    changed_.assign(1, PixelRect{0, 0, width_, height_});
    return true;
  }
  for (PixelRect r : frame.changed) {
    // The frame's rectangles lie on the picture; a clip keeps a wrong one from reaching past it.
    const int x1 = std::max(r.x, 0), y1 = std::max(r.y, 0);
    const int x2 = std::min(r.x + r.w, width_), y2 = std::min(r.y + r.h, height_);
    if (x2 <= x1 || y2 <= y1) continue;
    for (int y = y1; y < y2; ++y) {
      // The same offset serves both buffers, since their rows are equally wide here.
      const std::size_t at = static_cast<std::size_t>(y) * width_ + x1;
      std::memcpy(pixels_.data() + at, frame.pixels + at, x2 - x1);
    }
    Add({x1, y1, x2 - x1, y2 - y1});
  }
  const bool pointer_changed = SetPointer(frame.pointer, pointer_over);
  return pointer_changed || !frame.changed.empty();
}

void CanvasPicture::SetPointerOver(bool over) { SetPointer(pointer_, over); }

bool CanvasPicture::SetPointer(const PointerImage& pointer, bool over) {
  const bool same = pointer.visible == pointer_.visible && pointer.x == pointer_.x &&
                    pointer.y == pointer_.y && pointer.hot_x == pointer_.hot_x &&
                    pointer.hot_y == pointer_.hot_y &&
                    pointer.screen_mask == pointer_.screen_mask &&
                    pointer.cursor_mask == pointer_.cursor_mask && over == pointer_over_;
  if (same) return false;
  // Must run before the fields change, because PointerRect works from them: this call marks the
  // old place, the one below the new.
  Add(PointerRect());
  pointer_ = pointer;
  pointer_over_ = over;
  Add(PointerRect());
  return true;
}

PixelRect CanvasPicture::PointerRect() const {
  if (!pointer_.visible || !pointer_over_) return {};
  int x1 = std::max(0, pointer_.x - pointer_.hot_x);
  int y1 = std::max(0, pointer_.y - pointer_.hot_y);
  // The pointer is 16 pixels square. With its hot spot at 0 and x at 635 on a picture 640 wide, 5
  // columns remain.
  int x2 = std::min(width_, pointer_.x - pointer_.hot_x + 16);
  int y2 = std::min(height_, pointer_.y - pointer_.hot_y + 16);
  if (x2 <= x1 || y2 <= y1) return {};
  return {x1, y1, x2 - x1, y2 - y1};
}

void CanvasPicture::Compose(const PixelRect& rect, std::vector<std::uint8_t>& rgba) const {
  // Sized even for an empty rectangle, so a reused buffer keeps no old bytes. `rect` must lie on
  // the picture, as the pixel reads are not clipped.
  rgba.resize(static_cast<std::size_t>(std::max(rect.w, 0)) * std::max(rect.h, 0) * 4);
  if (IsEmpty(rect)) return;
  const PixelRect under = PointerRect();
  for (int y = rect.y; y < rect.y + rect.h; ++y) {
    std::uint8_t* to = rgba.data() + static_cast<std::size_t>(y - rect.y) * rect.w * 4;
    for (int x = rect.x; x < rect.x + rect.w; ++x, to += 4) {
      unsigned index = pixels_[static_cast<std::size_t>(y) * width_ + x] & 15;
      if (!IsEmpty(under) && x >= under.x && x < under.x + under.w && y >= under.y &&
          y < under.y + under.h) {
        // The pointer's two masks, as the mouse driver drew it: (pixel AND s) XOR p.
        unsigned bit = 0x8000u >> (x - (pointer_.x - pointer_.hot_x));
        // Mask row and bit count from the unclipped corner, not from `under`: with the corner at x
        // -3, picture column 0 tests the mask's fourth bit, 0x1000.
        int row = y - (pointer_.y - pointer_.hot_y);
        unsigned s = (pointer_.screen_mask[row] & bit) ? 15 : 0;
        unsigned p = (pointer_.cursor_mask[row] & bit) ? 15 : 0;
        // With s 15 and p 0 the pixel stays; s 0 gives p itself, black or 15; both at 15 invert
        // it, so 4 becomes 11.
        index = ((index & s) ^ p) & 15;
      }
      const std::uint32_t color = kPalette[index];
      to[0] = static_cast<std::uint8_t>(color >> 16);
      to[1] = static_cast<std::uint8_t>(color >> 8);
      to[2] = static_cast<std::uint8_t>(color);
      to[3] = 0xFF;
    }
  }
}

}  // namespace qv
