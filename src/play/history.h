#pragma once
// The record of the turns of the game in memory, and its replay.

#include "game/game.h"

namespace qv {

// Appends the current cell as the next turn and drops whatever followed it. Returns false and
// records nothing once the history is full.
bool RecordMove(Game& game);
// True while the history holds no room for another turn.
bool HistoryFull(const Game& game);

// The next turn to replay into the current cell; false when there is none left.
bool NextRecordedMove(Game& game);

// Plays the recorded turns again from the start position, one move a second, until all are shown
// or a button is pressed. The board, the side to move and the index are then those of the position
// reached, so that CONT goes on from there.
void ReplayGame(Game& game);

}  // namespace qv
