#pragma once
// One game: the turn loop with its play bar and scores, and the human player's turn.

#include "game/game.h"

namespace qv {

// How a human turn ended. A move, GIVE and an expired time limit all end it normally.
inline constexpr int kTurnOver = 0;
inline constexpr int kNoLegalMove = -1;
inline constexpr int kQuitPressed = 10;

// Runs the game in progress, or a new one when GameInProgress is not set (the caller has reset
// the board for it). Returns at game over or when the player presses QUIT; a QUIT leaves the game
// in progress for CONT, with the same side to move.
void PlayGame(Game& game);

// One turn of the human side named by the TurnFlag: kTurnOver, kNoLegalMove (found before any
// input) or kQuitPressed. The current cell is left on the cell played, at x = y = 0 after GIVE or
// a time out, and at (17, 20, 4) when there was no legal move.
int HumanMove(Game& game);

// The board back at the start position for the levels in play, repainted.
void ResetBoard(Game& game);

// The game menu: start, continue, replay.
void GameMenu(Game& game);
// Demo mode: the computer plays both sides until a click or a key.
void RunDemo(Game& game);

}  // namespace qv
