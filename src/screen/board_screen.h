#pragma once
// The board on the screen as every screen shows it: the grid, the pieces and the start position.

#include "game/game.h"

namespace qv {

// The text layout, the text window and its status line, and the pointer's range for the screen
// mode of the settings, as start-up sets them and the way back from the command shell restores
// the text part.
void SetTextLayoutForMode(Game& game);
void PrepareScreen(Game& game);

void RedrawGrid(Game& game);
// Repaints every region of the levels in play from the board.
void RepaintPieces(Game& game);
// Flashes the region of `cell` white for a second, then repaints every region.
void FlashCell(Game& game, CellRef cell);
// Fills the start position from the layout name (an internal layout or a board setup file) and
// resets and repaints the board; a setup file that cannot be opened changes nothing.
void SetUpStart(Game& game);
void SetCrossPointer(Game& game);

}  // namespace qv
