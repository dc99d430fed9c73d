#pragma once
// The saved game: SAVEGAME.QRV, one number a line, written by the play bar's SAVE.

#include "game/game.h"

namespace qv {

inline constexpr const char* kSavedGameFile = "SAVEGAME.QRV";

// Writes the game type, the player mode, the skill level, the side to move and every cell of the
// three levels (430 lines). A file error is reported once, the writing stops there and play goes
// on; a saved game that was there stays as it was.
void SaveGameFile(Game& game);

}  // namespace qv
