#pragma once
// The computer player's turn.

#include <optional>

#include "board/board.h"
#include "board/rules.h"
#include "game/game.h"

namespace qv {

// The move the chooser of the SkillLevel takes from the gain table, kNoCell for none. The random
// and positional choosers start a fresh sequence from the time of day at every call.
CellRef ChooseComputerMove(Game& game, const GainTable& gains);

// Plays one move for the side named by the TurnFlag: the played cell flashes white for a second,
// then every piece is repainted. Returns the move, or nothing (and draws nothing) when that side
// had no legal move.
std::optional<CellRef> ComputerMove(Game& game);

}  // namespace qv
