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

// BACK: the game in memory taken back to the last turn of the human side to move before this
// one (against the computer, over the computer's reply and the human's move before it; between
// two players, the turn before), rebuilt from the start position as the replay does, repainted,
// and Tournament Conditions are over. False, changing nothing, when there is no such turn. The
// turns taken back stay in the history (count above index) for FWD until a new turn is recorded.
bool TakeBackTurns(Game& game);

// FWD: the turns that BACK took back made again, as many as BACK takes (fewer when fewer are
// kept), rebuilt and repainted as BACK does. False, changing nothing, when none are kept.
bool RedoTurns(Game& game);

// The game in memory taken back to its first `target` turns (remote play's take-back, which both
// sides agree on), rebuilt and repainted as BACK does, and the later turns dropped. False, changing
// nothing, when the history has fewer turns or no longer replays.
bool TakeBackTo(Game& game, int target);

// Plays the recorded turns again from the start position, one move a second, until all are shown
// or a button is pressed. The board, the side to move and the index are then those of the position
// reached, so that CONT goes on from there.
void ReplayGame(Game& game);

}  // namespace qv
