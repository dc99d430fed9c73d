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

// The four steps of the arrow keys across the grid.
enum class GridStep { kUp, kDown, kLeft, kRight };
// The cell (level 0) one step from the one under the pointer: up and down the column, or left and
// right to the nearer of the two cells beside it in the next column (of two as near, the one that
// keeps to the same pair of rows, so that steps across go straight and come back the way they
// went). A step off the grid stays on the cell. A pointer on no cell steps first onto the cell
// nearest to it.
CellRef CellToward(int screen_mode, int pointer_x, int pointer_y, GridStep step);

}  // namespace qv
