#pragma once
// The picture a canvas shows: the latest frame with the pointer drawn in, and the rectangles of
// it that have changed since the canvas was last given pixels. Plain code, apart from the
// browser, so that what is uploaded can be tested alone.
//
// Uploading a whole 640x480 picture costs more than drawing it did, and the program mostly
// changes a few text cells or the clock, so only what changed goes to the canvas: the rectangles
// the frame names, and where the pointer was and is.

#include <cstdint>
#include <vector>

#include "platform/backend.h"

namespace qv {

inline bool IsEmpty(const PixelRect& r) { return r.w <= 0 || r.h <= 0; }

class CanvasPicture {
 public:
  // A frame was presented. `pointer_over` says whether the user's pointer is over the canvas: the
  // program's pointer is drawn only then, as a pointer left at the edge would claim a place the
  // user's is not at. Returns whether anything is to be uploaded that was not before.
  bool Take(const Frame& frame, bool pointer_over);
  // The user's pointer came onto or left the canvas.
  void SetPointerOver(bool over);

  int width() const { return width_; }
  int height() const { return height_; }
  // What may differ from the pixels the canvas was last given (all of it at first and after a
  // change of size); none when nothing does.
  const std::vector<PixelRect>& changed() const { return changed_; }
  // The RGBA bytes of `rect`, row by row, pointer drawn in.
  void Compose(const PixelRect& rect, std::vector<std::uint8_t>& rgba) const;
  // The canvas now shows the picture.
  void Uploaded() { changed_.clear(); }

 private:
  // Where the pointer is drawn, clipped to the picture; empty when it is not drawn.
  PixelRect PointerRect() const;
  bool SetPointer(const PointerImage& pointer, bool over);
  void Add(const PixelRect& rect);

  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> pixels_;
  PointerImage pointer_;
  bool pointer_over_ = false;
  std::vector<PixelRect> changed_;
};

}  // namespace qv
