#pragma once
// The board on the screen: a grey rectangle in a white frame, a grid of 142 hexagons, and the
// pieces as flood-filled regions of those hexagons. In the three-level game types every hexagon
// holds two smaller ones, so a cell shows level 1 as its outer ring, level 2 as the middle ring
// and level 3 as the small inner hexagon.

#include "board/board.h"
#include "platform/platform.h"

namespace qv {

// What the picture of the board depends on besides the position: the screen mode (9 is
// 640x350, anything else is drawn as 640x480) and the settings that pick the grid and colors.
struct BoardLook {
  int screen_mode = 12;
  GameType game_type = GameType::kStandard;
  int grid_color = 0;
  int player1_color = 10;
  int player2_color = 12;
};

// Redraws background, frame and grid, which leaves every region grey whatever the board holds;
// callers follow it with a repaint. The ticks are disabled meanwhile: a tick that falls due is
// lost.
void DrawGrid(Platform& platform, const BoardLook& look);

// Repaints every region of the levels in play from `board`. A tick held from before runs at the
// end.
void DrawPieces(Platform& platform, const BoardLook& look, const Board& board);

// Fills the region of `cell` white and pauses a second (the ticks are held, so only a key ends
// it early), then repaints every region. A pair that is no cell, or a level outside 1..3, fills
// nothing and does not pause.
void FlashCell(Platform& platform, const BoardLook& look, const Board& board, CellRef cell);

// A hexagon drawn in `color` inside the region of `cell`, clear of the grid so that the fills
// still hold: the next repaint of the region takes it away again. A pair that is no cell, or a
// level outside the levels in play, draws nothing.
void OutlineCell(Platform& platform, const BoardLook& look, CellRef cell, int color);

// A dot of 3x3 pixels in `color` in the middle of the region of `cell`; the next repaint of the
// region takes it away, as it does an outline.
void MarkCell(Platform& platform, const BoardLook& look, CellRef cell, int color);

}  // namespace qv
