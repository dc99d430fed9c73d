#include "platform/framebuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace qv {
namespace {

std::uint64_t Load8(const std::uint8_t* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Whether any of the eight bytes of `word` is `byte` (the classic test for a zero byte).
bool HasByte(std::uint64_t word, std::uint8_t byte) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  const std::uint64_t v = word ^ (kOnes * byte);
  return ((v - kOnes) & ~v & (kOnes << 7)) != 0;
}

}  // namespace

Framebuffer::Framebuffer() { SetMode(12); }

void Framebuffer::SetMode(int mode) {
  mode_ = mode == 9 ? 9 : 12;
  width_ = 640;
  height_ = mode_ == 9 ? 350 : 480;
  pixels_.assign(static_cast<size_t>(width_) * height_, 0);
  ++generation_;
  tile_generation_.assign(static_cast<size_t>(tile_columns()) * tile_rows(), generation_);
  ResetViewport();
  color_ = 15;
  SetPenPixel(width_ / 2, height_ / 2);
}

std::uint8_t Framebuffer::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return pixels_[static_cast<size_t>(y) * width_ + x];
}

void Framebuffer::PutRaw(int x, int y, int color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  std::uint8_t& p = pixels_[static_cast<size_t>(y) * width_ + x];
  auto c = static_cast<std::uint8_t>(color & 15);
  if (p != c) {
    p = c;
    tile_generation_[static_cast<size_t>(y / kTile) * tile_columns() + x / kTile] = ++generation_;
  }
}

std::vector<PixelRect> Framebuffer::ChangedSince(std::uint64_t generation) const {
  std::vector<PixelRect> rects;
  if (generation >= generation_) return rects;
  // Changed tiles of one tile row are joined across gaps of a few tiles (a line of text with
  // blanks in it is one rectangle), and a rectangle that spans the same columns as one that
  // ended on the row above grows downwards instead (the clock, a piece).
  constexpr int kJoinGap = 4;
  std::vector<size_t> open, next_open;  // rectangles that reach the row above, and this row
  for (int ty = 0; ty < tile_rows(); ++ty) {
    int y = ty * kTile, h = std::min(kTile, height_ - y);
    next_open.clear();
    auto add_run = [&](int first, int last) {
      PixelRect r{first * kTile, y, (last - first + 1) * kTile, h};
      for (size_t i : open) {
        if (rects[i].x == r.x && rects[i].w == r.w) {
          rects[i].h += h;
          next_open.push_back(i);
          return;
        }
      }
      next_open.push_back(rects.size());
      rects.push_back(r);
    };
    int run_first = -1, run_last = -1;
    for (int tx = 0; tx < tile_columns(); ++tx) {
      if (TileGeneration(tx, ty) <= generation) continue;
      if (run_first >= 0 && tx - run_last > kJoinGap) {
        add_run(run_first, run_last);
        run_first = -1;
      }
      if (run_first < 0) run_first = tx;
      run_last = tx;
    }
    if (run_first >= 0) add_run(run_first, run_last);
    std::swap(open, next_open);
  }
  return rects;
}

void Framebuffer::Plot(int x, int y, int color) {
  if (InViewport(x, y)) PutRaw(x, y, color);
}

void Framebuffer::SetPenPixel(int x, int y) {
  pen_x_ = static_cast<long>(x) * kPenUnit + kPenUnit / 2;
  pen_y_ = static_cast<long>(y) * kPenUnit + kPenUnit / 2;
}

void Framebuffer::FillBox(int x1, int y1, int x2, int y2, int color) {
  color_ = color & 15;
  int left = std::max(std::min(x1, x2), view_x1_), right = std::min(std::max(x1, x2), view_x2_);
  int top = std::max(std::min(y1, y2), view_y1_), bottom = std::min(std::max(y1, y2), view_y2_);
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) PutRaw(x, y, color);
  }
  SetPenPixel(x2, y2);
}

void Framebuffer::OutlineBox(int x1, int y1, int x2, int y2, int color) {
  color_ = color & 15;
  int left = std::min(x1, x2), right = std::max(x1, x2);
  int top = std::min(y1, y2), bottom = std::max(y1, y2);
  for (int x = left; x <= right; ++x) {
    Plot(x, top, color);
    Plot(x, bottom, color);
  }
  for (int y = top; y <= bottom; ++y) {
    Plot(left, y, color);
    Plot(right, y, color);
  }
  SetPenPixel(x2, y2);
}

void Framebuffer::DrawCircle(int x, int y, int r, int color) {
  color_ = color & 15;
  // Enough points that neighbouring ones are never more than a pixel apart; consecutive points
  // are joined so the outline is closed whatever the radius.
  int steps = std::max(16, 8 * (std::abs(r) + 1));
  int last_x = 0, last_y = 0;
  for (int i = 0; i <= steps; ++i) {
    double t = 2 * std::numbers::pi * i / steps;
    int px = x + static_cast<int>(std::lround(r * std::cos(t)));
    int py = y - static_cast<int>(std::lround(r * aspect() * std::sin(t)));
    if (i == 0) {
      Plot(px, py, color);
    } else if (px != last_x || py != last_y) {
      DrawLine(last_x, last_y, px, py, color);
    }
    last_x = px;
    last_y = py;
  }
  SetPenPixel(x, y);
}

void Framebuffer::FloodFill(int x, int y, int color, int border) {
  color_ = color & 15;
  SetPenPixel(x, y);
  border &= 15;
  if (!InViewport(x, y) || Pixel(x, y) == border) return;
  // A visited map rather than a color test, so a region that already holds the fill color in
  // places is still filled completely. The map is kept from fill to fill and told apart by a
  // stamp: a repaint of the board fills hundreds of cells, and clearing a whole screen's map
  // for each would cost more than the fills themselves.
  if (++fill_stamp_ == 0 || fill_seen_.size() != pixels_.size()) {
    fill_seen_.assign(pixels_.size(), 0);
    fill_stamp_ = 1;
  }
  const auto fill = static_cast<std::uint8_t>(color & 15);
  const auto stop = static_cast<std::uint8_t>(border);
  // Raw pointers: byte stores could alias the vectors' own fields, which would have them
  // reloaded at every pixel.
  std::uint8_t* const pixels = pixels_.data();
  std::uint8_t* const seen = fill_seen_.data();
  const std::uint8_t stamp = fill_stamp_;
  auto open = [=](size_t index) { return (seen[index] != stamp) & (pixels[index] != stop); };
  std::uint8_t changed = 0;  // any bit set: some pixel changed color
  // The tiles with a changed pixel take the generation the fill ends on.
  std::uint64_t* const tiles = tile_generation_.data();
  const std::uint64_t filled_generation = generation_ + 1;
  const int columns = tile_columns();
  auto take = [&](int row, int left, int right) {  // pixels [left, right) of `row`
    const size_t base = static_cast<size_t>(row) * width_;
    std::fill(seen + base + left, seen + base + right, stamp);
    for (int start = left; start < right;) {
      const int end = std::min(right, (start / kTile + 1) * kTile);
      std::uint8_t tile_changed = 0;
      for (int i = start; i < end; ++i) tile_changed |= pixels[base + i] ^ fill;
      if (tile_changed != 0) {
        tiles[static_cast<size_t>(row / kTile) * columns + start / kTile] = filled_generation;
      }
      changed |= tile_changed;
      start = end;
    }
    std::fill(pixels + base + left, pixels + base + right, fill);
  };
  // Scan lines, as in Heckbert's seed fill: a segment is a run of row y that has been filled,
  // whose neighbours on row y + dy are still to be looked at. Each pixel is read about twice.
  std::vector<FillSegment>& segments = fill_segments_;  // kept, so a fill allocates nothing
  segments.clear();
  auto push = [&](int row, int left, int right, int dy) {
    if (row + dy >= view_y1_ && row + dy <= view_y2_) segments.push_back({row, left, right, dy});
  };
  // The seed's own row is first looked at as the neighbour of the row below.
  push(y, x, x, 1);
  push(y + 1, x, x, -1);
  while (!segments.empty()) {
    const FillSegment s = segments.back();
    segments.pop_back();
    const int row = s.y + s.dy;
    const size_t base = static_cast<size_t>(row) * width_;
    for (int px = s.left; px <= s.right; ++px) {
      if (!open(base + px)) continue;
      // A run of row `row` starts here; only the first may reach left of the segment.
      int run_left = px;
      if (px == s.left) {
        while (run_left > view_x1_ && open(base + run_left - 1)) --run_left;
        if (run_left < s.left) push(row, run_left, s.left - 1, -s.dy);  // round a corner
      }
      int run_right = px;
      // Eight pixels at a time while none of them is taken or of the border color.
      while (run_right + 8 <= view_x2_ && !HasByte(Load8(seen + base + run_right + 1), stamp) &&
             !HasByte(Load8(pixels + base + run_right + 1), stop)) {
        run_right += 8;
      }
      while (run_right < view_x2_ && open(base + run_right + 1)) ++run_right;
      take(row, run_left, run_right + 1);
      push(row, run_left, run_right, s.dy);
      if (run_right > s.right) push(row, s.right + 1, run_right, -s.dy);  // round a corner
      px = run_right + 1;  // closed, or past the viewport
    }
  }
  if (changed != 0) ++generation_;
}

void Framebuffer::DrawLine(int x1, int y1, int x2, int y2, int color) {
  int dx = x2 - x1, dy = y2 - y1;
  int steps = std::max(std::abs(dx), std::abs(dy));
  if (steps == 0) {
    Plot(x1, y1, color);
    return;
  }
  // The minor coordinate is the ideal one rounded to the nearest pixel, halves away from the
  // start point, so a line drawn the other way round may differ only on exact halves.
  auto offset = [steps](int i, int d) {
    long num = 2L * i * std::abs(d) + steps;
    long value = num / (2L * steps);
    return static_cast<int>(d < 0 ? -value : value);
  };
  for (int i = 0; i <= steps; ++i) Plot(x1 + offset(i, dx), y1 + offset(i, dy), color);
}

PixelBlock Framebuffer::SaveBlock(int x1, int y1, int x2, int y2) const {
  PixelBlock block;
  int left = std::min(x1, x2), top = std::min(y1, y2);
  block.width = std::abs(x2 - x1) + 1;
  block.height = std::abs(y2 - y1) + 1;
  block.pixels.reserve(static_cast<size_t>(block.width) * block.height);
  for (int y = top; y < top + block.height; ++y) {
    for (int x = left; x < left + block.width; ++x) block.pixels.push_back(Pixel(x, y));
  }
  return block;
}

void Framebuffer::RestoreBlock(int x, int y, const PixelBlock& block) {
  for (int row = 0; row < block.height; ++row) {
    for (int col = 0; col < block.width; ++col) {
      Plot(x + col, y + row, block.pixels[static_cast<size_t>(row) * block.width + col]);
    }
  }
}

void Framebuffer::SetViewport(int x1, int y1, int x2, int y2) {
  view_x1_ = std::clamp(std::min(x1, x2), 0, width_ - 1);
  view_x2_ = std::clamp(std::max(x1, x2), 0, width_ - 1);
  view_y1_ = std::clamp(std::min(y1, y2), 0, height_ - 1);
  view_y2_ = std::clamp(std::max(y1, y2), 0, height_ - 1);
}

void Framebuffer::ResetViewport() { SetViewport(0, 0, width_ - 1, height_ - 1); }

void Framebuffer::ClearViewport() {
  for (int y = view_y1_; y <= view_y2_; ++y) {
    for (int x = view_x1_; x <= view_x2_; ++x) PutRaw(x, y, 0);
  }
}

void Framebuffer::FillRaw(int x1, int y1, int x2, int y2, int color) {
  for (int y = std::max(0, y1); y <= std::min(y2, height_ - 1); ++y) {
    for (int x = std::max(0, x1); x <= std::min(x2, width_ - 1); ++x) PutRaw(x, y, color);
  }
}

void Framebuffer::MoveRows(int from, int to, int count) {
  for (int i = 0; i < count; ++i) {
    int src = from < to ? from + count - 1 - i : from + i;
    int dst = src - from + to;
    if (src < 0 || dst < 0 || src >= height_ || dst >= height_) continue;
    for (int x = 0; x < width_; ++x) PutRaw(x, dst, Pixel(x, src));
  }
}

}  // namespace qv
