#include "view/pointer_map.h"

#include <cstdint>

namespace qv {
namespace {

// Rounds down, also below zero. Wide enough that no int position can overflow the offset.
std::int64_t FloorDiv(std::int64_t numerator, std::int64_t divisor) {
  std::int64_t q = numerator / divisor;
  return (numerator % divisor != 0 && numerator < 0) ? q - 1 : q;
}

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

}  // namespace qv
