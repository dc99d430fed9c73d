/*
 * Plays one side of a two-player game over a broker: each side publishes on its own topic and
 * reads the other's. Start subscribes and, for a new host, retains a hello; Update then drains the
 * received messages and passes those that check out to HandleOther, which moves the session on and
 * adds events. The hellos exchange public keys, Meet makes the session key of them, and the host's
 * first PublishState completes the meeting for the guest. After that both sides count turn_ and
 * gen_ in step, and moves, requests and answers are judged against that pair. A resuming side
 * picks up the newest retained state instead.
 */
#include "remote/remote_session.h"

#include <tuple>
#include <utility>

namespace qv {
namespace {

constexpr std::string_view kResumeHeader = "QUORVINT.RMT 1";
// Once subscribed, the retained messages come at once; this long after, what has not come is
// not there.
constexpr std::int64_t kRetainedSettleMs = 500;
// How long a guest waits for the host's hello before it says that there is no such game (yet).
constexpr std::int64_t kNoHostAfterMs = 3000;

// Cuts the first line off `text` and returns a view of what follows the name and one space: "side
// h" gives "h". The line is consumed even when the name does not fit.
std::optional<std::string_view> Field(std::string_view& text, std::string_view name) {
  const std::size_t end = text.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view line = text.substr(0, end);
  text.remove_prefix(end + 1);
  if (line.substr(0, name.size()) != name || line.size() <= name.size() ||
      line[name.size()] != ' ') {
    return std::nullopt;
  }
  return line.substr(name.size() + 1);
}

SessionEvent Event(SessionEvent::Kind kind) {
  SessionEvent event;
  event.kind = kind;
  return event;
}

// An event that carries the game of a state message.
SessionEvent StateEvent(SessionEvent::Kind kind, const RemoteMessage& state) {
  SessionEvent event = Event(kind);
  event.turn = state.turn;
  event.gen = state.gen;
  event.time_limit = state.time_limit;
  event.record = state.record;
  return event;
}

// Lower case only, so that an id has one spelling.
bool IsHexId(std::string_view id) {
  if (id.size() != 32) return false;
  for (char c : id) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

std::string FormatResumeFile(const ResumeKeys& k) {
  std::string text(kResumeHeader);
  text += "\nside ";
  text += static_cast<char>(k.side);
  text +=
      "\ngame " + k.game_id + "\nown " + Hex(k.private_key) + "\npeer " + Hex(k.peer_key) + "\n";
  return text;
}

std::optional<ResumeKeys> ParseResumeFile(std::string_view text) {
  // The LF is compared too, so a header that goes on after the 1, such as "QUORVINT.RMT 10", is
  // refused.
  if (text.substr(0, kResumeHeader.size() + 1) != std::string(kResumeHeader) + "\n") {
    return std::nullopt;
  }
  text.remove_prefix(kResumeHeader.size() + 1);
  ResumeKeys k;
  // Field consumes the text, so these calls fix the order of the lines; anything left after the
  // fourth refuses the file.
  auto side = Field(text, "side");
  auto game = Field(text, "game");
  auto own = Field(text, "own");
  auto peer = Field(text, "peer");
  if (!side || !game || !own || !peer || !text.empty()) return std::nullopt;
  if (*side != "h" && *side != "g") return std::nullopt;
  k.side = *side == "h" ? Side::kHost : Side::kGuest;
  if (!IsHexId(*game)) return std::nullopt;
  k.game_id = std::string(*game);
  auto own_key = KeyFromHex(*own);
  auto peer_key = KeyFromHex(*peer);
  if (!own_key || !peer_key) return std::nullopt;
  k.private_key = *own_key;
  k.peer_key = *peer_key;
  return k;
}

std::string RemoteSession::WillTopic(const Setup& setup) {
  return GameTopic(setup.code.game_id, setup.side);
}

// Signed under the code key, because the will is set before any session key exists. The public key
// in it lets the receiver tell whether it was its own partner that vanished.
std::string RemoteSession::WillPayload(const Setup& setup) {
  RemoteMessage gone;
  gone.kind = MessageKind::kGone;
  gone.side = setup.side;
  gone.key = X25519KeyPair(setup.private_key).PublicKey();
  return FormatMessage(gone, setup.code.code_key);
}

// keys_ is built from setup_.private_key, so setup_ must stay declared before keys_. The
// connection is held by reference and must outlive the session.
RemoteSession::RemoteSession(BrokerConnection& connection, Setup setup)
    : connection_(connection), setup_(std::move(setup)), keys_(setup_.private_key) {
  setup_.private_key.fill(0);  // the key pair holds it, and wipes it when it goes
  own_topic_ = GameTopic(setup_.code.game_id, setup_.side);
  other_topic_ = GameTopic(setup_.code.game_id, OtherSide());
  if (setup_.peer_key) {
    // Resuming: the session key is known, the game is found in the retained states.
    Meet(*setup_.peer_key);
    resuming_ = true;
  }
}

// The private key comes from the key pair, since the constructor wiped the copy in setup_.
ResumeKeys RemoteSession::Keys() const {
  return {setup_.side, setup_.code.game_id, keys_.PrivateKey(), peer_key_.value_or(Key32{})};
}

// The own topic is read as well because a resuming side may find its last state there. The hello
// is retained so that a guest who subscribes later still gets it; a guest sends nothing until it
// has seen one.
void RemoteSession::Start(std::int64_t /*now_ms*/) {
  connection_.Subscribe(other_topic_);
  connection_.Subscribe(own_topic_);
  if (setup_.side == Side::kHost && !resuming_) {
    RemoteMessage hello = Message(MessageKind::kHello);
    hello.minor_version = kProtocolMinor;
    hello.program_version = setup_.program_version;
    hello.key = keys_.PublicKey();
    hello_payload_ = FormatMessage(hello, setup_.code.code_key);
    connection_.Publish(own_topic_, hello_payload_, true);
  }
}

// Both sides must feed the keys in the same order, host then guest, or their session keys would
// differ. When no shared secret comes out, peer_key_ and session_key_ stay as they were.
void RemoteSession::Meet(const Key32& peer_public) {
  std::optional<Key32> shared = keys_.SharedSecret(peer_public);
  if (!shared) return;
  const bool host = setup_.side == Side::kHost;
  const Key32& host_key = host ? keys_.PublicKey() : peer_public;
  const Key32& guest_key = host ? peer_public : keys_.PublicKey();
  peer_key_ = peer_public;
  session_key_ = SessionKey(*shared, setup_.code.code_key, host_key, guest_key);
  shared->fill(0);
}

// Stamps the current turn and generation, so a message must be built before the counters move.
RemoteMessage RemoteSession::Message(MessageKind kind) const {
  RemoteMessage m;
  m.kind = kind;
  m.side = setup_.side;
  m.turn = turn_;
  m.gen = gen_;
  return m;
}

// Kinds under the session key may be sent only once met_ is set, which implies that session_key_
// is there.
void RemoteSession::Publish(const RemoteMessage& message, bool retain) {
  const Key32& key = UsesCodeKey(message.kind) ? setup_.code.code_key : *session_key_;
  connection_.Publish(own_topic_, FormatMessage(message, key), retain);
}

// No message field says who moves first, so after kResumed or the guest's kMet the game has to
// supply it here for MoverOf to be right.
void RemoteSession::SetProgress(int turn, int gen, Side first) {
  turn_ = turn;
  gen_ = gen;
  first_ = first;
}

Side RemoteSession::MoverOf(int turn) const {
  if (turn % 2 == 0) return first_;
  return first_ == Side::kHost ? Side::kGuest : Side::kHost;
}

// A topic keeps one retained message, so the state replaces the hello there. The payload is kept
// for Republish.
void RemoteSession::PublishState(const std::string& record, int time_limit) {
  if (!session_key_) return;
  RemoteMessage state = Message(MessageKind::kState);
  const bool host = setup_.side == Side::kHost;
  state.host_key = host ? keys_.PublicKey() : *peer_key_;
  state.guest_key = host ? *peer_key_ : keys_.PublicKey();
  state.time_limit = time_limit;
  state.record = record;
  state_payload_ = FormatMessage(state, *session_key_);
  connection_.Publish(own_topic_, state_payload_, true);
}

// The move bears the number of the turn it fills: at turn 4 it goes out as 4 and turn_ becomes 5.
// Call it only on this side's turn, as the other side ends the game over a move out of turn.
void RemoteSession::SendMove(CellRef cell) {
  if (!met_ || ended_) return;
  RemoteMessage move = Message(MessageKind::kMove);
  move.cell = cell;
  Publish(move, false);
  ++turn_;
}

// With the host first and turn_ 5, the guest is to move: its last turn was 3, so 3 turns remain,
// while the host's was 4, so 4 remain. At turn_ 1 the guest has made none: 1 - 2 is below zero and
// gives -1.
int RemoteSession::TakeBackTarget(Side asker) const {
  const int target = MoverOf(turn_) == asker ? turn_ - 2 : turn_ - 1;
  return target >= 0 ? target : -1;
}

// The turn falls but the generation rises, so the pair (gen, turn) still grows and messages from
// before the take-back count as stale.
void RemoteSession::TakeBack(Side asker) {
  turn_ = TakeBackTarget(asker);
  ++gen_;
}

bool RemoteSession::AskBack() {
  if (!met_ || ended_ || back_pending_ || TakeBackTarget(setup_.side) < 0 ||
      asked_at_ == std::make_pair(turn_, gen_)) {
    return false;
  }
  // One request for each turn and generation: after a no, this side can ask again only when the
  // count has changed.
  asked_at_ = {turn_, gen_};
  Publish(Message(MessageKind::kBack), false);
  back_pending_ = true;
  back_turn_ = turn_;
  return true;
}

void RemoteSession::AnswerBack(bool yes) {
  if (!met_ || ended_ || !back_asked_) return;
  back_asked_ = false;
  // The answer goes out before TakeBack changes the counters, because the asker matches it by the
  // turn and generation of its request.
  Publish(Message(yes ? MessageKind::kYes : MessageKind::kNo), false);
  if (yes) TakeBack(OtherSide());
}

void RemoteSession::SayBye() {
  if (ended_) return;
  ended_ = true;
  if (!met_) {
    // Nobody came: the hello goes, so that a later guest does not find a game nobody hosts.
    if (!hello_payload_.empty()) connection_.Publish(own_topic_, "", true);
    return;
  }
  Publish(Message(MessageKind::kBye), false);
  // The game is over for both: its state is not kept on the broker.
  connection_.Publish(own_topic_, "", true);
  state_payload_.clear();
}

// Unlike SayBye this sends no bye. Each side clears only its own topic.
void RemoteSession::Finish() {
  if (ended_) return;
  ended_ = true;
  connection_.Publish(own_topic_, "", true);
  state_payload_.clear();
  hello_payload_.clear();
}

void RemoteSession::Republish() {
  // The state goes before the hello, since whichever is published last is the one the topic
  // retains.
  if (!state_payload_.empty()) {
    connection_.Publish(own_topic_, state_payload_, true);
  } else if (!hello_payload_.empty()) {
    connection_.Publish(own_topic_, hello_payload_, true);
  }
}

std::vector<SessionEvent> RemoteSession::Update(std::int64_t now_ms) {
  std::vector<SessionEvent> events;
  const BrokerStatus status = connection_.Status();
  const bool subscribed = status.subscribed;
  // The connection count shows a loss and return that both fell between two calls, when
  // `subscribed` alone would look unchanged.
  if (subscribed && (!was_subscribed_ || status.connections != connections_seen_)) {
    subscribed_at_ = now_ms;
    // Back after a lost connection: the broker may have lost the retained messages too (a
    // restart without persistence), and the other side may have missed what went meanwhile.
    if (connections_seen_ > 0 && !ended_) Republish();
    connections_seen_ = status.connections;
  }
  if (!subscribed) subscribed_at_ = -1;
  was_subscribed_ = subscribed;

  // session_key_ is looked up for each message, so a hello earlier in the same batch already
  // provides the key for a state behind it.
  const auto key_for = [this](MessageKind kind) -> std::optional<Key32> {
    if (UsesCodeKey(kind)) return setup_.code.code_key;
    return session_key_;
  };
  for (const BrokerMessage& received : connection_.TakeReceived()) {
    // An empty retained message clears a topic; it is no message of the game.
    if (received.payload.empty()) continue;
    const std::optional<Side> topic_side = TopicSide(received.topic, setup_.code.game_id);
    if (!topic_side) continue;
    ReadResult read = ReadMessage(received.payload, *topic_side, key_for);
    if (*topic_side == setup_.side) {
      // This side's own topic: only its own retained state counts, when it resumes.
      if (resuming_ && read.message && read.message->kind == MessageKind::kState &&
          (!resume_state_ || std::tie(read.message->gen, read.message->turn) >
                                 std::tie(resume_state_->gen, resume_state_->turn))) {
        resume_state_ = std::move(read.message);
      }
      // Messages this side published come back on this topic too; they must not reach HandleOther
      // as the other side's.
      continue;
    }
    if (!read.message) {
      // A state the guest cannot check, before it has met the host, is a game of two others.
      if (!met_ && !resuming_ && received.retained && setup_.side == Side::kGuest &&
          (read.refusal == Refusal::kNoKey || read.refusal == Refusal::kWrongMac) &&
          received.payload.starts_with("QV1 state h\n")) {
        events.push_back(Event(SessionEvent::kFull));
        continue;
      }
      if (read.refusal == Refusal::kNoKey) continue;
      SessionEvent refused = Event(SessionEvent::kRefused);
      refused.refusal = read.refusal;
      events.push_back(refused);
      continue;
    }
    HandleOther(*read.message, events);
  }

  // Waiting lets the states of both topics arrive, so that the newer one wins. Subscribed at 2000,
  // the session resumes at 2500 at the earliest; with no state found it stays resuming.
  if (resuming_ && subscribed_at_ >= 0 && now_ms - subscribed_at_ >= kRetainedSettleMs &&
      resume_state_) {
    resuming_ = false;
    met_ = true;
    turn_ = resume_state_->turn;
    gen_ = resume_state_->gen;
    events.push_back(StateEvent(SessionEvent::kResumed, *resume_state_));
    resume_state_.reset();
  }
  // Said once, and the guest goes on listening: a hello that comes later is still answered.
  if (setup_.side == Side::kGuest && !met_ && !resuming_ && !host_seen_ && !no_host_said_ &&
      subscribed_at_ >= 0 && now_ms - subscribed_at_ >= kNoHostAfterMs) {
    no_host_said_ = true;
    events.push_back(Event(SessionEvent::kNoHost));
  }
  return events;
}

// Hello and gone come first, as they are under the code key and can arrive before a meeting. The
// rest depends on the phase: resuming collects states, an unmet guest waits for one, and only a
// met session plays.
void RemoteSession::HandleOther(const RemoteMessage& m, std::vector<SessionEvent>& events) {
  if (ended_) return;
  if (m.kind == MessageKind::kHello) {
    host_seen_ = true;
    if (met_ || resuming_) return;
    // The host accepts only a hello that names its own key, not one left over for another host.
    // The guest answers each new host key once, so a hello published again changes nothing.
    const bool answers_us = setup_.side == Side::kHost && m.peer && *m.peer == keys_.PublicKey();
    const bool new_host = setup_.side == Side::kGuest && answered_host_ != m.key;
    if (!answers_us && !new_host) return;
    if (m.minor_version != kProtocolMinor) {
      events.push_back(Event(SessionEvent::kVersionsDiffer));
      return;
    }
    Meet(m.key);
    if (!session_key_) return;  // a key of small order makes no session, and is not answered
    // The host has met as soon as an answer fits, and later hellos are ignored. The guest only
    // answers here and has met when a state under the session key arrives.
    if (setup_.side == Side::kHost) {
      met_ = true;
      hello_payload_.clear();
      events.push_back(Event(SessionEvent::kMet));
    } else {
      answered_host_ = m.key;
      RemoteMessage hello = Message(MessageKind::kHello);
      hello.minor_version = kProtocolMinor;
      hello.program_version = setup_.program_version;
      hello.key = keys_.PublicKey();
      hello.peer = m.key;
      hello_payload_ = FormatMessage(hello, setup_.code.code_key);
      connection_.Publish(own_topic_, hello_payload_, true);
    }
    return;
  }
  if (m.kind == MessageKind::kGone) {
    // Only the partner's key counts, as others with the code can sign a gone too. It is reported
    // once until the other side returns.
    if (peer_key_ && m.key == *peer_key_ && met_ && !other_gone_) {
      other_gone_ = true;
      events.push_back(Event(SessionEvent::kGone));
    }
    return;
  }
  // Every other kind carries the session key's MAC: the other side made it.
  if (resuming_) {
    if (m.kind == MessageKind::kState &&
        (!resume_state_ ||
         std::tie(m.gen, m.turn) > std::tie(resume_state_->gen, resume_state_->turn))) {
      resume_state_ = m;
    }
    return;
  }
  if (!met_) {
    // The guest meets the host in the host's first state.
    if (setup_.side != Side::kGuest || m.kind != MessageKind::kState) return;
    met_ = true;
    hello_payload_.clear();
    turn_ = m.turn;
    gen_ = m.gen;
    events.push_back(StateEvent(SessionEvent::kMet, m));
    return;
  }
  if (other_gone_) {
    other_gone_ = false;
    events.push_back(Event(SessionEvent::kReturned));
  }
  const bool stale = m.gen < gen_ || (m.gen == gen_ && m.turn < turn_);
  switch (m.kind) {
    case MessageKind::kState:
      // The counters are left alone here: the game takes over the record and reports its new place
      // through SetProgress. A state at the same count needs no event.
      if (std::tie(m.gen, m.turn) > std::tie(gen_, turn_)) {
        events.push_back(StateEvent(SessionEvent::kCatchUp, m));
      }
      break;
    case MessageKind::kMove:
      if (stale) break;
      // At turn 5 of generation 0, only the other side's move 5 fits. Move 4 was stale and dropped
      // above; move 6, or any move of generation 1, ends the game.
      if (m.gen == gen_ && m.turn == turn_ && MoverOf(turn_) == OtherSide()) {
        SessionEvent move = Event(SessionEvent::kMove);
        move.turn = m.turn;
        move.gen = m.gen;
        move.cell = m.cell;
        events.push_back(move);
        ++turn_;
      } else {
        ended_ = true;
        events.push_back(Event(SessionEvent::kBroken));
      }
      break;
    case MessageKind::kBack:
      if (m.gen == gen_ && m.turn == turn_) {
        // One answer for each turn and generation, so a repeated request does not ask the player
        // again.
        if (answered_at_ == std::make_pair(turn_, gen_)) break;
        answered_at_ = {turn_, gen_};
        back_asked_ = true;
        if (TakeBackTarget(OtherSide()) < 0) {
          AnswerBack(false);
        } else {
          events.push_back(Event(SessionEvent::kBackAsked));
        }
      } else if (m.gen == gen_ && m.turn < turn_) {
        // Asked before this side's move reached the asker: that move stands.
        RemoteMessage no = Message(MessageKind::kNo);
        // The asker matches the answer against the turn it asked at, not this side's later one.
        no.turn = m.turn;
        Publish(no, false);
      }
      break;
    case MessageKind::kYes:
    case MessageKind::kNo:
      if (back_pending_ && m.turn == back_turn_ && m.gen == gen_) {
        back_pending_ = false;
        SessionEvent answer = Event(SessionEvent::kBackAnswered);
        answer.agreed = m.kind == MessageKind::kYes && m.turn == turn_;
        if (answer.agreed) TakeBack(setup_.side);
        // Read after TakeBack, so an agreed answer reports the new count: a host that moved first
        // and asked at turn 5, generation 0, gets turn 4, generation 1.
        answer.turn = turn_;
        answer.gen = gen_;
        events.push_back(answer);
      }
      break;
    case MessageKind::kBye:
      ended_ = true;
      events.push_back(Event(SessionEvent::kLeft));
      break;
    // Both returned above; they are listed to keep the switch complete.
    case MessageKind::kHello:
    case MessageKind::kGone:
      break;
  }
}

}  // namespace qv
