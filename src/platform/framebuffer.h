#pragma once
// The indexed 16-color picture of a graphics mode with the graphics state that the primitives
// and drawing strings share: the pen, the drawing color and the viewport.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv {

// A rectangle of the picture in pixels: columns [x, x + w), rows [y, y + h).
struct PixelRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool operator==(const PixelRect&) const = default;
};

// A rectangle of saved pixels, as SaveBlock hands it to its caller.
struct PixelBlock {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

class Framebuffer {
 public:
  // One unit of the pen is 1/256 pixel.
  static constexpr int kPenUnit = 256;

  Framebuffer();

  // Mode 12 is 640x480 with square pixels, mode 9 640x350 with pixels 256/187 times as tall as
  // wide. Clears to color 0, viewport to the whole screen, drawing color to 15.
  void SetMode(int mode);
  int mode() const { return mode_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Vertical scale of circles and of rotated moves: 1 or 187/256.
  double aspect() const { return mode_ == 9 ? 187.0 / 256.0 : 1.0; }
  const std::uint8_t* pixels() const { return pixels_.data(); }
  std::uint8_t Pixel(int x, int y) const;
  // Grows with real changes of pixels, so that a redraw with the same colors presents nothing.
  std::uint64_t generation() const { return generation_; }

  // The picture is kept in tiles of 8x8 pixels, the text cells' grid: each tile remembers the
  // generation of its last changed pixel, so that the text layer knows whether a cell still
  // shows what it drew there, and presenting knows which parts of the picture changed.
  static constexpr int kTile = 8;
  int tile_columns() const { return width_ / kTile; }
  int tile_rows() const { return (height_ + kTile - 1) / kTile; }
  std::uint64_t TileGeneration(int tile_x, int tile_y) const {
    return tile_generation_[static_cast<size_t>(tile_y) * tile_columns() + tile_x];
  }
  // Rectangles that together cover every pixel changed after `generation`, in rows from the top;
  // a few pixels that did not change may be inside them.
  std::vector<PixelRect> ChangedSince(std::uint64_t generation) const;

  // Drawing clipped to the viewport; pixels outside it are never touched.
  void Plot(int x, int y, int color);
  void FillBox(int x1, int y1, int x2, int y2, int color);
  void OutlineBox(int x1, int y1, int x2, int y2, int color);
  void DrawCircle(int x, int y, int r, int color);
  void FloodFill(int x, int y, int color, int border);
  // Both end pixels and one pixel per step along the longer axis; does not move the pen.
  void DrawLine(int x1, int y1, int x2, int y2, int color);

  PixelBlock SaveBlock(int x1, int y1, int x2, int y2) const;
  void RestoreBlock(int x, int y, const PixelBlock& block);

  void SetViewport(int x1, int y1, int x2, int y2);
  void ResetViewport();
  void ClearViewport();
  // Unclipped fill for the text layer, which is not bound by the viewport.
  void FillRaw(int x1, int y1, int x2, int y2, int color);
  // Copies pixel rows [from, from + count) to `to`, unclipped (text scrolling).
  void MoveRows(int from, int to, int count);
  void PutRaw(int x, int y, int color);

  // The pen in pen units; a box, circle or fill leaves it on the centre of a pixel.
  long pen_x() const { return pen_x_; }
  long pen_y() const { return pen_y_; }
  void SetPen(long x, long y) {
    pen_x_ = x;
    pen_y_ = y;
  }
  void SetPenPixel(int x, int y);
  int color() const { return color_; }
  void SetColor(int color) { color_ = color & 15; }

 private:
  bool InViewport(int x, int y) const {
    return x >= view_x1_ && x <= view_x2_ && y >= view_y1_ && y <= view_y2_;
  }

  int mode_ = 12;
  int width_ = 640;
  int height_ = 480;
  std::vector<std::uint8_t> pixels_;
  std::uint64_t generation_ = 0;
  std::vector<std::uint64_t> tile_generation_;
  int view_x1_ = 0, view_y1_ = 0, view_x2_ = 639, view_y2_ = 479;
  long pen_x_ = 0;
  long pen_y_ = 0;
  int color_ = 15;
  // FloodFill's runs still to be looked at: a run of row y, filled, whose neighbours on row
  // y + dy are next.
  struct FillSegment {
    int y, left, right, dy;
  };
  std::vector<FillSegment> fill_segments_;
  std::vector<std::uint8_t> fill_seen_;  // FloodFill's visited map, by stamp
  std::uint8_t fill_stamp_ = 0;
};

}  // namespace qv
