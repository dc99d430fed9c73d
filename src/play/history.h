#pragma once
// The record of the turns of the game in memory, and its replay.

#include <optional>

#include "board/board.h"
#include "game/game.h"

namespace qv {

// Appends `turn` (kNoCell for a turn without a move) and drops whatever followed it. Returns
// false and records nothing once the history is full.
bool RecordMove(MoveHistory& history, CellRef turn);
// True while the history holds no room for another turn.
bool HistoryFull(const MoveHistory& history);

// The next turn to replay, or nothing when there is none left.
std::optional<CellRef> NextRecordedMove(MoveHistory& history);

// Plays the recorded turns again from the start position, one move a second, until all are shown
// or a button is pressed. The board, the side to move and the index are then those of the position
// reached, so that CONT goes on from there.
void ReplayGame(Game& game);

}  // namespace qv
