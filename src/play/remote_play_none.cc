// The browser build has no broker connection of its own yet: "2 Player remote" plays on one
// mouse there, as it does without --remote.
#include "play/remote_play.h"

namespace qv {

bool RemotePlayOn(const Game&) { return false; }
bool RemoteGameLinked(const Game&) { return false; }
bool LocalSideToMove(const Game&) { return true; }
bool HostRemoteGame(Game&) { return false; }
void JoinRemoteGame(Game&, const std::string&) {}
void AskAndJoinRemoteGame(Game&) {}
RemoteTurn RemoteMove(Game&) { return {RemoteTurn::kUnlinked}; }
std::optional<HumanTurn> RemoteDuringLocalTurn(Game&) { return std::nullopt; }
std::optional<HumanTurn> RemoteTakeBack(Game&) { return std::nullopt; }
void RemoteTurnBegins(Game&) {}
void RemotePlayerWaitedFor(Game&) {}
void RemoteResync(Game&) {}
void RemoteSendTurn(Game&, CellRef) {}
void RemotePublishState(Game&) {}
void RemoteGameOver(Game&) {}
void EndRemoteGame(Game&) {}

}  // namespace qv
