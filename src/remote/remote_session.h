#pragma once
// One side of a remote game on the wire: the meeting, the session key, the numbers of the turns
// and generations, and what the other side's messages mean (docs/remote.md). The session knows
// the game only as the number of its turns, who moves first and the record of its state; the
// rules, the board and the screen are the game's. It reads the broker through the connection's
// received messages and never waits: the program calls Update() from its loops.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "board/board.h"
#include "platform/mqtt_connection.h"
#include "remote/game_code.h"
#include "remote/remote_crypto.h"
#include "remote/remote_message.h"

namespace qv {

// The minor version of the protocol this program speaks.
inline constexpr int kProtocolMinor = 0;

// What a side keeps in QUORVINT.RMT to resume its game: its side, the game id, its private key
// and the other side's public key. Never the code.
struct ResumeKeys {
  Side side = Side::kHost;
  std::string game_id;
  Key32 private_key{};
  Key32 peer_key{};
  friend bool operator==(const ResumeKeys&, const ResumeKeys&) = default;
};
inline constexpr const char* kResumeFile = "QUORVINT.RMT";
std::string FormatResumeFile(const ResumeKeys& keys);
// None for any text that is not exactly what FormatResumeFile writes.
std::optional<ResumeKeys> ParseResumeFile(std::string_view text);

struct SessionEvent {
  enum Kind {
    kMet,        // both sides are in: for the guest, `record` and `time_limit` are the host's game
    kResumed,    // this side came back: `record`, `turn` and `gen` are the game
    kMove,       // the other side's turn, the one expected: `cell` (kNoCell: no move)
    kCatchUp,    // the other side is ahead: its `record`, `turn` and `gen`
    kBackAsked,  // the other side asks to take back its last turn
    kBackAnswered,    // the answer to this side's request: `agreed`
    kLeft,            // the other side left the game (bye)
    kGone,            // the broker says the other side vanished (its last will)
    kReturned,        // the other side is back after kGone
    kRefused,         // a message on the other side's topic was dropped: `refusal`
    kBroken,          // a message with a good MAC that breaks the rules: the remote game ends
    kFull,            // the game has its two players, and this side is not one of them
    kVersionsDiffer,  // the other side speaks another minor version
    kNoHost,          // the guest found no game under the code (yet)
  };
  Kind kind = kMet;
  int turn = 0;
  int gen = 0;
  CellRef cell = kNoCell;
  bool agreed = false;
  int time_limit = 0;
  std::string record;
  Refusal refusal = Refusal::kMalformed;
};

class RemoteSession {
 public:
  struct Setup {
    Side side = Side::kHost;
    CodeKeys code;
    std::string program_version;
    // 32 bytes from the system's random source, or the key of QUORVINT.RMT to resume.
    Key32 private_key{};
    // Set when resuming: the other side's public key from QUORVINT.RMT.
    std::optional<Key32> peer_key;
  };

  // The last will to set on the connection before it is made: `gone` on this side's topic.
  static std::string WillTopic(const Setup& setup);
  static std::string WillPayload(const Setup& setup);

  RemoteSession(BrokerConnection& connection, Setup setup);

  // Subscribes to both topics; a new host publishes its hello. `now_ms` is the program's clock.
  void Start(std::int64_t now_ms);
  // What the messages received since the last call mean, in order.
  std::vector<SessionEvent> Update(std::int64_t now_ms);

  bool Met() const { return met_; }
  bool Ended() const { return ended_; }
  Side side() const { return setup_.side; }
  Side OtherSide() const { return setup_.side == Side::kHost ? Side::kGuest : Side::kHost; }
  int Turn() const { return turn_; }
  int Gen() const { return gen_; }
  // What QUORVINT.RMT keeps once the two sides have met.
  ResumeKeys Keys() const;

  // The game's progress as the game has it: `turn` turns recorded in generation `gen`, and which
  // side moves at turn 0 (the host is player 1). The session counts on from there.
  void SetProgress(int turn, int gen, Side first);
  // Who makes turn `turn`: the turns alternate, a pass being a turn.
  Side MoverOf(int turn) const;

  // The game's state at the current turn and generation, published retained (and again after
  // every reconnection). The first call of the host, after kMet, tells the guest the game.
  void PublishState(const std::string& record, int time_limit);
  // This side's turn: the move (kNoCell for none) for the current turn, which then counts on.
  void SendMove(CellRef cell);
  // BACK: asks to take back this side's last turn. False, sending nothing, when it has none.
  bool AskBack();
  bool BackPending() const { return back_pending_; }
  // The answer to the other side's kBackAsked (nothing without one). On yes the take-back is
  // made here as well.
  void AnswerBack(bool yes);
  // The turns left by taking back `asker`'s last turn now; -1 when it has none.
  int TakeBackTarget(Side asker) const;
  // QUIT: tells the other side that this side leaves; the session ends.
  void SayBye();
  // The game is over on both sides: its state is no longer kept on the broker.
  void Finish();
  // The game found a message it was given to break the rules: the session ends.
  void EndBroken() { ended_ = true; }

 private:
  void Publish(const RemoteMessage& message, bool retain);
  RemoteMessage Message(MessageKind kind) const;
  void HandleOther(const RemoteMessage& m, std::vector<SessionEvent>& events);
  void Meet(const Key32& peer_public);
  void TakeBack(Side asker);
  void Republish();

  BrokerConnection& connection_;
  Setup setup_;
  X25519KeyPair keys_;
  std::optional<Key32> peer_key_;
  std::optional<Key32> session_key_;
  std::string own_topic_;
  std::string other_topic_;

  int turn_ = 0;
  int gen_ = 0;
  Side first_ = Side::kHost;
  bool ended_ = false;
  bool met_ = false;
  bool back_asked_ = false;    // the other side asked, this side has not answered yet
  bool back_pending_ = false;  // this side asked, no answer yet
  int back_turn_ = 0;          // the turn it asked at
  // The last turn and generation at which each side asked to take back: once a turn, so that a
  // request or an answer sent again by someone else is no new one.
  std::pair<int, int> asked_at_{-1, -1};
  std::pair<int, int> answered_at_{-1, -1};
  bool other_gone_ = false;
  std::string hello_payload_;           // this side's hello, published again on reconnection
  std::optional<Key32> answered_host_;  // the guest: the host key its hello answers
  std::string state_payload_;           // the last state published, published again on reconnection

  // Resuming: the best state of the two sides found so far.
  std::optional<RemoteMessage> resume_state_;
  bool resuming_ = false;
  // When the subscriptions were last acknowledged, -1 while they are not.
  std::int64_t subscribed_at_ = -1;
  bool was_subscribed_ = false;
  int connections_seen_ = 0;
  bool host_seen_ = false;
  bool no_host_said_ = false;
};

}  // namespace qv
