#pragma once
// The playing aids, one switch, off by default: whose turn it is and how a game ended on the
// status lines, the legal moves outlined and the last move marked on the board, the help
// window's topic under the pointer, the game menu's question asked once a game, and SAVE's
// message. The screens call these at their places; with the aids off each does nothing, so that
// the game plays, draws and asks exactly as the original did.

#include <string>

#include "board/board.h"
#include "game/game.h"

namespace qv {

// Start-up's reading of QUORVINT.AID: "AIDS ON" turns the aids on; a missing or damaged file
// leaves them as the command line set them.
void ReadAidsSwitch(Game& game);
// The options menu's writing of the switch; a file error is reported as any other.
void SaveAidsSwitch(Game& game);

// A new game: no last move, and the question about changing the game is asked again.
void AidsNewGame(Game& game);
// The turn line, on the line below the status line: whose turn begins.
void AidsShowTurn(Game& game, bool computer_side);
// The end of a game in words: who won, the winner's pieces first, or a draw.
std::string AidsResultText(PieceCounts counts, bool against_computer);
// At the end of a game, on the status line: AidsResultText of the board.
void AidsShowResult(Game& game);

// The legal moves of the side to move outlined in its color, at the start of a human turn.
void AidsOutlineMoves(Game& game);
// At the end of a human turn the outlines are taken away again, and SAVE's message; the last
// move's mark is drawn anew when `keeps_mark`: not after a move, whose own mark takes its place,
// nor after BACK or FWD, which leave another position.
void AidsTurnEnds(Game& game, bool keeps_mark);
// The board's pieces were painted again during a human turn (MOVE's flash): the outlines and
// the last move's mark are drawn again over them.
void AidsBoardRepainted(Game& game);
// Marks `move` as the last move, unless it is none: a turn without a move keeps the mark.
void AidsMoveMade(Game& game, CellRef move);
// Turns taken back or made again: the last move is no longer known.
void AidsMovesReplaced(Game& game);

// True when a change of the game in progress was confirmed in this game already; otherwise
// `ask()` asks, and a yes is remembered for the rest of the game.
template <class Ask>
bool AidsChangeConfirmed(Game& game, Ask ask) {
  if (game.aids.on && game.aids.change_confirmed) return true;
  const bool yes = ask();
  if (game.aids.on && yes) game.aids.change_confirmed = true;
  return yes;
}

// After SAVE wrote the position: says so on the line below the status line until the turn
// ends.
void AidsShowSaved(Game& game);

}  // namespace qv
