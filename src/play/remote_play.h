#pragma once
// "2 Player remote" across a broker (docs/remote.md): hosting and joining a game, the other
// side's turns, the questions of a take-back, and what the link does on a row of the status
// lines. Without a broker on the command line none of this runs, and the mode plays on one mouse.

#include <optional>
#include <string>

#include "board/board.h"
#include "game/game.h"
#include "play/play.h"

namespace qv {

// True when the command line named a broker and the mode is "2 Player remote".
bool RemotePlayOn(const Game& game);
// True while a game is linked across the broker.
bool RemoteGameLinked(const Game& game);
// Whether the side to move is this program's (always, without a link).
bool LocalSideToMove(const Game& game);

// START: this side hosts a new game under a new code (or the one of --code), or resumes the game
// that QUORVINT.RMT names under that code, and waits for the other side. True once both are in
// and the game is ready to play; false when the player gave up or the link failed, as the status
// line has said.
bool HostRemoteGame(Game& game);
// --join and JOIN: joins the game of `code` (as typed), takes the host's game and plays it.
void JoinRemoteGame(Game& game, const std::string& code);
// JOIN on the game menu: asks for the code in a line entry field, then joins.
void AskAndJoinRemoteGame(Game& game);

// The other side's turn, waited for with the play bar answering.
struct RemoteTurn {
  enum End { kMoved, kPassed, kForfeited, kQuit, kTakenBack, kUnlinked } end = kPassed;
  CellRef move = kNoCell;
};
RemoteTurn RemoteMove(Game& game);

// During this side's turn: the other side's messages, read at every pass of the turn's loop.
// A turn end when one of them ends the turn (a take-back agreed, the link ended).
std::optional<HumanTurn> RemoteDuringLocalTurn(Game& game);
// BACK on this side's turn: asks the other side and waits for its answer. A turn end when the
// turns were taken back; none (after a beep or the other side's no) when the turn goes on.
std::optional<HumanTurn> RemoteTakeBack(Game& game);

// Whether the program waits for the other side (each turn of a linked game begins so) or for
// this side's player (its own turn, the end of the game): the headless runner's `await` holds
// its script while the other side is waited for.
void RemoteTurnBegins(Game& game);
void RemotePlayerWaitedFor(Game& game);

// A linked game goes on at the turn both sides are at, wherever AGAIN left the board.
void RemoteResync(Game& game);

// After this side's turn: its move (kNoCell for none) to the other side.
void RemoteSendTurn(Game& game, CellRef move);
// After every turn recorded: the game's state to the broker, for a side that comes back.
void RemotePublishState(Game& game);
// The game ended: the link closes, and nothing of it is kept for resuming.
void RemoteGameOver(Game& game);
// This side leaves: bye to the other side (when linked), the link closed, QUORVINT.RMT removed.
void EndRemoteGame(Game& game);

}  // namespace qv
