#include "platform/web/canvas_picture.h"

#include <algorithm>
#include <cstring>

namespace qv {

PixelRect Union(const PixelRect& a, const PixelRect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  int x1 = std::min(a.x, b.x), y1 = std::min(a.y, b.y);
  int x2 = std::max(a.x + a.w, b.x + b.w), y2 = std::max(a.y + a.h, b.y + b.h);
  return {x1, y1, x2 - x1, y2 - y1};
}

bool CanvasPicture::Take(const Frame& frame, bool pointer_over) {
  const std::size_t size = static_cast<std::size_t>(frame.width) * frame.height;
  if (frame.width != width_ || frame.height != height_) {
    width_ = frame.width;
    height_ = frame.height;
    pixels_.assign(frame.pixels, frame.pixels + size);
    pointer_ = frame.pointer;
    pointer_over_ = pointer_over;
    changed_ = {0, 0, width_, height_};
    return true;
  }
  bool differs = false;
  for (int y = 0; y < height_; ++y) {
    const std::uint8_t* from = frame.pixels + static_cast<std::size_t>(y) * width_;
    std::uint8_t* to = pixels_.data() + static_cast<std::size_t>(y) * width_;
    if (std::memcmp(from, to, width_) == 0) continue;
    int first = 0, last = width_ - 1;
    while (from[first] == to[first]) ++first;
    while (from[last] == to[last]) --last;
    std::memcpy(to + first, from + first, last - first + 1);
    changed_ = Union(changed_, {first, y, last - first + 1, 1});
    differs = true;
  }
  return SetPointer(frame.pointer, pointer_over) || differs;
}

void CanvasPicture::SetPointerOver(bool over) { SetPointer(pointer_, over); }

bool CanvasPicture::SetPointer(const PointerImage& pointer, bool over) {
  const bool same = pointer.visible == pointer_.visible && pointer.x == pointer_.x &&
                    pointer.y == pointer_.y && pointer.hot_x == pointer_.hot_x &&
                    pointer.hot_y == pointer_.hot_y &&
                    pointer.screen_mask == pointer_.screen_mask &&
                    pointer.cursor_mask == pointer_.cursor_mask && over == pointer_over_;
  if (same) return false;
  changed_ = Union(changed_, PointerRect());
  pointer_ = pointer;
  pointer_over_ = over;
  changed_ = Union(changed_, PointerRect());
  return true;
}

PixelRect CanvasPicture::PointerRect() const {
  if (!pointer_.visible || !pointer_over_) return {};
  int x1 = std::max(0, pointer_.x - pointer_.hot_x);
  int y1 = std::max(0, pointer_.y - pointer_.hot_y);
  int x2 = std::min(width_, pointer_.x - pointer_.hot_x + 16);
  int y2 = std::min(height_, pointer_.y - pointer_.hot_y + 16);
  if (x2 <= x1 || y2 <= y1) return {};
  return {x1, y1, x2 - x1, y2 - y1};
}

void CanvasPicture::Compose(const PixelRect& rect, std::vector<std::uint8_t>& rgba) const {
  rgba.resize(static_cast<std::size_t>(std::max(rect.w, 0)) * std::max(rect.h, 0) * 4);
  if (rect.empty()) return;
  const PixelRect under = PointerRect();
  for (int y = rect.y; y < rect.y + rect.h; ++y) {
    std::uint8_t* to = rgba.data() + static_cast<std::size_t>(y - rect.y) * rect.w * 4;
    for (int x = rect.x; x < rect.x + rect.w; ++x, to += 4) {
      unsigned index = pixels_[static_cast<std::size_t>(y) * width_ + x] & 15;
      if (!under.empty() && x >= under.x && x < under.x + under.w && y >= under.y &&
          y < under.y + under.h) {
        // The pointer's two masks, as the mouse driver drew it: (pixel AND s) XOR p.
        unsigned bit = 0x8000u >> (x - (pointer_.x - pointer_.hot_x));
        int row = y - (pointer_.y - pointer_.hot_y);
        unsigned s = (pointer_.screen_mask[row] & bit) ? 15 : 0;
        unsigned p = (pointer_.cursor_mask[row] & bit) ? 15 : 0;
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
