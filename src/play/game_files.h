#pragma once
// The game files saved and loaded from the screens: SAVEGAME.QRV, written by the play bar's
// SAVE, and QUORVINT.GAM, written and read by the game menu. Their text is the game's
// (game/game_record.h); here they are written to disk and put on the board.

#include "game/game.h"
#include "game/game_record.h"

namespace qv {

// Writes the game type, the player mode, the skill level, the side to move and every cell of the
// three levels (430 lines). A file error is reported once, the writing stops there and play goes
// on; a saved game that was there stays as it was. True when the whole file was written.
bool SaveGameFile(Game& game);

// The game in memory written to QUORVINT.GAM. A file error is reported once, and the old file is
// kept.
void SaveGameHistory(Game& game);

// The game in memory replaced by `record`, and the board drawn again: the grid when the number
// of levels changes, the pieces always.
void RestoreGame(Game& game, const GameRecord& record);

}  // namespace qv
