#include "view/pointer_map.h"

#include <cstdint>
#include <cstdlib>

namespace qv {
namespace {

// Rounds down, also below zero. Wide enough that no int position can overflow the offset.
std::int64_t FloorDiv(std::int64_t numerator, std::int64_t divisor) {
  std::int64_t q = numerator / divisor;
  return (numerator % divisor != 0 && numerator < 0) ? q - 1 : q;
}

std::int64_t Squared(std::int64_t v) { return v * v; }

}  // namespace

CellRef PointerToCell(int screen_mode, int pointer_x, int pointer_y, int level) {
  // The divisors are the grid's pitch: 38 pixels between columns, and half a hexagon's height
  // per unit of y. The offsets put each cell's rectangle about the middle of its hexagon.
  const bool narrow = screen_mode == 9;
  const std::int64_t x = FloorDiv(std::int64_t{pointer_x} + (narrow ? 10 : 4), 38);
  const std::int64_t y = FloorDiv(std::int64_t{pointer_y} + (narrow ? 2 : 6), narrow ? 14 : 19);
  if (x < 1 || x > 15 || y < 1 || y > 19 || (x + y) % 2 == 0) return {0, 0, level};
  return {static_cast<int>(x), static_cast<int>(y), level};
}

CellCentrePixel CellCentre(int screen_mode, int x, int y) {
  // The rectangle of column x spans 38 pixels from 38x - 4 (640x480) or 38x - 10 (640x350); that of
  // y spans 19 or 14 from 19y - 6 or 14y - 2.
  if (screen_mode == 9) return {38 * x + 8, 14 * y + 4};
  return {38 * x + 14, 19 * y + 4};
}

CellRef CellToward(int screen_mode, int pointer_x, int pointer_y, GridStep step) {
  const CellRef from = PointerToCell(screen_mode, pointer_x, pointer_y, 0);
  if (from.x == 0) {
    CellRef nearest = {0, 0, 0};
    std::int64_t best = 0;
    for (int x = 1; x <= 15; ++x) {
      for (int y = 1; y <= 19; ++y) {
        if (!IsCell(x, y)) continue;
        const CellCentrePixel c = CellCentre(screen_mode, x, y);
        const std::int64_t d =
            Squared(std::int64_t{c.x} - pointer_x) + Squared(std::int64_t{c.y} - pointer_y);
        if (nearest.x == 0 || d < best) {
          nearest = {x, y, 0};
          best = d;
        }
      }
    }
    return nearest;
  }
  const int x = from.x, y = from.y;
  switch (step) {
    case GridStep::kUp:
      return IsCell(x, y - 2) ? CellRef{x, y - 2, 0} : from;
    case GridStep::kDown:
      return IsCell(x, y + 2) ? CellRef{x, y + 2, 0} : from;
    case GridStep::kLeft:
    case GridStep::kRight:
      break;
  }
  const int to_x = step == GridStep::kLeft ? x - 1 : x + 1;
  const bool above = IsCell(to_x, y - 1), below = IsCell(to_x, y + 1);
  if (!above && !below) return from;
  if (!above || !below) return {to_x, above ? y - 1 : y + 1, 0};
  const std::int64_t up = std::abs(CellCentre(screen_mode, to_x, y - 1).y - pointer_y);
  const std::int64_t down = std::abs(CellCentre(screen_mode, to_x, y + 1).y - pointer_y);
  // Rows 2k and 2k + 1 make a pair: across the grid the steps go between the two.
  const bool go_down = up != down ? down < up : y % 2 == 0;
  return {to_x, go_down ? y + 1 : y - 1, 0};
}

}  // namespace qv
