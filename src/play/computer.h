#pragma once
// The computer player's turn.

#include "board/board.h"
#include "board/rules.h"
#include "game/game.h"

namespace qv {

// The move the chooser of the SkillLevel takes from the gain table, (0, 0, 0) for none. The random
// and positional choosers start a fresh sequence from the time of day at every call.
CellRef ChooseComputerMove(Game& game, const GainTable& gains);

// Plays one move for the side named by the TurnFlag: the played cell flashes white for a second,
// then every piece is repainted. Returns 0 after a move and -1 when that side had no legal move;
// then nothing is drawn and the current cell is left at x 17, y 20, where the walk over the cells
// ended, which is no cell.
int ComputerMove(Game& game);

}  // namespace qv
