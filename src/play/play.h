#pragma once
// One game: the turn loop with its play bar and scores, and the human player's turn.

#include "board/board.h"
#include "game/game.h"

namespace qv {

// How a human turn ended. GIVE and an expired time limit pass the turn without a move; BACK
// has taken turns back (or FWD made them again), and the side to move then has the turn.
enum class HumanTurnEnd { kMoved, kPassed, kNoLegalMove, kQuit, kTakenBack };

struct HumanTurn {
  HumanTurnEnd end = HumanTurnEnd::kPassed;
  CellRef move = kNoCell;  // the cell and level played, kNoCell unless kMoved
};

// Runs the game in progress, or a new one when GameInProgress is not set (the caller has reset
// the board for it). Returns at game over or when the player presses QUIT; a QUIT leaves the game
// in progress for CONT, with the same side to move.
void PlayGame(Game& game);

// One turn of the human side named by the TurnFlag. kNoLegalMove is found before any input.
HumanTurn HumanMove(Game& game);

// Draws the play bar: GIVE, MOVE, BACK, SAVE and QUIT; buttons 4 to 7 stay out, the scores stand
// in their place.
void DrawPlayBar(Game& game);

// The help line of the play bar's button under the pointer, as the human turn shows it.
void ShowPlayBarHelp(Game& game);

// The board back at the start position for the levels in play, repainted.
void ResetBoard(Game& game);

// The game menu: start, continue, replay.
void GameMenu(Game& game);
// Demo mode: the computer plays both sides until a click or a key.
void RunDemo(Game& game);

}  // namespace qv
