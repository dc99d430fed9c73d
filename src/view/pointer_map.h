#pragma once
// Which cell the pointer is over.

#include "board/board.h"

namespace qv {

// The place under the pointer position (pointer_x, pointer_y) in screen pixels of `screen_mode`
// (9 is 640x350, anything else 640x480): x and y of a cell, or x = y = 0 where the point lies on
// no cell. Each cell answers to a rectangle about the middle of its hexagon; the thin strips of
// the hexagon outside it belong to no cell. The pointer picks a place only, so `level` (the
// level of CurrentCell) comes back unchanged.
CellRef PointerToCell(int screen_mode, int pointer_x, int pointer_y, int level);

// The pixel at the middle of the cell (x, y) in `screen_mode`, well inside the rectangle that
// answers to it: where a script aims to click the cell.
struct CellCentrePixel {
  int x, y;
};
CellCentrePixel CellCentre(int screen_mode, int x, int y);

}  // namespace qv
