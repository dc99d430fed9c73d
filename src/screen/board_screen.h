#pragma once
// The board on the screen as the shell sees it: the grid, the pieces and the start position.

#include "game/game.h"

namespace qv {

void RedrawGrid(Game& game);
// Repaints every region of the levels in play from the board.
void RepaintPieces(Game& game);
// Fills the start position from the layout name (an internal layout or a board setup file) and
// resets and repaints the board; a setup file that cannot be opened changes nothing.
void SetUpStart(Game& game);
void SetCrossPointer(Game& game);

}  // namespace qv
