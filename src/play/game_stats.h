#pragma once
// The statistics of QUORVINT.STA (game/stats_file.h) as the screens keep them: a game that ends
// is counted, and the game menu's STATS shows them in a window over the board.

#include "game/game.h"

namespace qv {

// Adds the game that has just ended, from player 1's side, to QUORVINT.STA. A damaged file is
// said on the status line (and waits for a click), kept as QUORVINT.STA.bad, and the counts
// start again from this game.
void CountFinishedGame(Game& game);

// The counts in a window over the board, until a click; the board is put back as it was.
void ShowStats(Game& game);

}  // namespace qv
