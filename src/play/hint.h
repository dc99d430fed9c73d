#pragma once
// MOVE on the play bar: the computer suggests a move for the human side to move.

#include "game/game.h"

namespace qv {

// Names the engine's move for the side named by the TurnFlag on the status lines and flashes its
// region white for a second, as the computer's moves flash; the game no longer counts as played
// under tournament conditions, as after GIVE. Without a legal move it beeps and says so. The text
// of an earlier hint, `shown` characters long, is erased first. Returns the length of the text
// it leaves, for EraseMoveHint.
int ShowMoveHint(Game& game, int shown);
// Erases a hint's text of `shown` characters (none for 0).
void EraseMoveHint(Game& game, int shown);

}  // namespace qv
