#include "play/remote_play.h"

#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "board/rules.h"
#include "game/game_record.h"
#include "platform/guards.h"
#include "platform/mqtt_connection.h"
#include "platform/secrets.h"
#include "play/game_files.h"
#include "play/history.h"
#include "remote/game_code.h"
#include "remote/remote_session.h"
#include "screen/board_screen.h"
#include "screen/buttons.h"
#include "screen/line_entry.h"

namespace qv {

// The game across the broker: the connection, this side's session, and what the status row
// shows of them.
class RemoteLink {
 public:
  explicit RemoteLink(Game& game) : game_(game) {}
  ~RemoteLink() { Close(); }
  RemoteLink(const RemoteLink&) = delete;
  RemoteLink& operator=(const RemoteLink&) = delete;

  Game& game_;
  std::unique_ptr<BrokerConnection> connection;
  std::unique_ptr<RemoteSession> session;
  std::string status_shown;
  BrokerState state_shown = BrokerState::kConnecting;
  bool ever_connected = false;
  // Events the session gave that are still to be acted on: a wait that ends on one leaves the
  // rest to the next.
  std::deque<SessionEvent> pending;

  // What was published goes out before the connection closes, within half a second.
  void Close() {
    if (!connection) return;
    Backend& backend = game_.platform.backend();
    const auto clock = [&backend] { return backend.NowMs(); };
    for (int i = 0; i < 50 && connection->Status().state == BrokerState::kConnected &&
                    connection->WantsWrite();
         ++i) {
      WaitOnWaitable(*connection, -1, 10, clock);
    }
    if (backend.waitable() == connection.get()) backend.SetWaitable(nullptr);
    connection->Close();
    connection.reset();
  }
};

namespace {

constexpr const char* kClickEither = " Click either button.";
// The first connection gives up after this many attempts (about two seconds): a broker that is
// not there is said at once rather than tried for ever from a menu.
constexpr int kFirstConnectAttempts = 3;
constexpr std::size_t kResumeFileLimit = 4096;

// The row of the status lines that remote play writes on: below the forfeit and time lines,
// above the scores.
void ShowRemoteStatus(Game& game, const std::string& text) {
  Platform& p = game.platform;
  std::string line = text.substr(0, 79);
  line.resize(79, ' ');
  PointerHidden hidden(p);
  p.SetTextColor(14);
  p.LocateText(game.settings.status_row + 4, 1);
  p.PrintText(line);
  if (game.remote_link) game.remote_link->status_shown = text;
}

void ShowStatusOnce(Game& game, const std::string& text) {
  if (game.remote_link && game.remote_link->status_shown == text) return;
  ShowRemoteStatus(game, text);
}

// The message shown until a click, then the status row cleared.
void SayAndWaitForClick(Game& game, const std::string& text) {
  Platform& p = game.platform;
  p.Beep();
  ShowRemoteStatus(game, text + kClickEither);
  ClickCounted(p);
  while (!ClickCounted(p)) {
  }
  ShowRemoteStatus(game, "");
}

// The headless runner's `await` holds its script from a remote wait until the program waits for
// this side's player again.
void PeerAwaited(Game& game, bool awaited) { game.platform.backend().NotePeerAwaited(awaited); }

// The next thing the session has to say, if any.
std::optional<SessionEvent> NextEvent(Game& game) {
  RemoteLink& link = *game.remote_link;
  if (link.pending.empty()) {
    for (SessionEvent& event : link.session->Update(game.platform.NowMs())) {
      link.pending.push_back(std::move(event));
    }
  }
  if (link.pending.empty()) return std::nullopt;
  SessionEvent event = std::move(link.pending.front());
  link.pending.pop_front();
  return event;
}

Side SideOfPlayer1First(bool player1_first) {
  // The host is player 1.
  return player1_first ? Side::kHost : Side::kGuest;
}

std::string StatusText(const BrokerStatus& status) {
  switch (status.state) {
    case BrokerState::kConnecting:
      return "Connecting to the broker...";
    case BrokerState::kRetrying:
      return "Connection to the broker lost. Trying again...";
    case BrokerState::kUnreachable:
      return "The broker cannot be reached. Trying again...";
    case BrokerState::kRefused:
      return "The broker refused the connection: " + status.reason + ".";
    case BrokerState::kConnected:
    case BrokerState::kClosed:
      break;
  }
  return {};
}

// The link's connection state on the status row when it changed; `waiting` is shown while the
// connection is up.
void ShowConnection(Game& game, const std::string& waiting) {
  RemoteLink& link = *game.remote_link;
  const BrokerStatus status = link.connection->Status();
  if (status.state == BrokerState::kConnected) link.ever_connected = true;
  const std::string text = status.state == BrokerState::kConnected ? waiting : StatusText(status);
  ShowStatusOnce(game, text);
}

void DropLink(Game& game) {
  if (game.remote_link) game.remote_link->Close();
  game.remote_link.reset();
}

// The keys of QUORVINT.RMT when it holds this side of this game.
std::optional<ResumeKeys> ResumeFileKeys(const std::string& game_id, Side side) {
  std::optional<std::string> text = ReadSmallFile(kResumeFile, kResumeFileLimit);
  if (!text) return std::nullopt;
  std::optional<ResumeKeys> read = ParseResumeFile(*text);
  if (read && read->game_id == game_id && read->side == side) return read;
  return std::nullopt;
}

// Connects and starts the session of `side` for `code` (normal form); the link is the game's
// then. False, having said why, when there is no connection to make.
bool OpenLink(Game& game, Side side, const std::string& code) {
  Platform& p = game.platform;
  DropLink(game);
  ShowRemoteStatus(game, "Connecting to the broker...");
  RemoteSession::Setup setup;
  setup.side = side;
  setup.code = DeriveCodeKeys(code);
  setup.program_version = "quorvinta";
  const std::optional<ResumeKeys> resume = ResumeFileKeys(setup.code.game_id, side);
  if (resume) {
    setup.private_key = resume->private_key;
    setup.peer_key = resume->peer_key;
  } else if (!SystemRandomBytes(setup.private_key)) {
    SayAndWaitForClick(game, "No random numbers from the system.");
    return false;
  }
  CredentialsResult credentials = BrokerCredentialsFromEnvironment();
  if (!credentials.error.empty()) {
    SayAndWaitForClick(game, "Broker login: " + credentials.error + ".");
    return false;
  }
  BrokerOptions options;
  options.url = game.remote.broker_url;
  options.ca_file = game.remote.ca_file;
  options.credentials = credentials.credentials;
  options.will_topic = RemoteSession::WillTopic(setup);
  options.will_payload = RemoteSession::WillPayload(setup);
  BrokerConnectResult connected = ConnectToBroker(options, p.NowMs());
  if (!connected.connection) {
    SayAndWaitForClick(game, "Broker: " + connected.error + ".");
    return false;
  }
  auto link = std::make_shared<RemoteLink>(game);
  link->connection = std::move(connected.connection);
  link->session = std::make_unique<RemoteSession>(*link->connection, std::move(setup));
  p.backend().SetWaitable(link->connection.get());
  link->session->Start(p.NowMs());
  game.remote_link = std::move(link);
  return true;
}

// True when the first connection has failed for good: refused, or tried often enough.
bool FirstConnectionFailed(Game& game) {
  RemoteLink& link = *game.remote_link;
  if (link.ever_connected) return false;
  const BrokerStatus status = link.connection->Status();
  if (status.state == BrokerState::kRefused) {
    SayAndWaitForClick(game, StatusText(status));
    return true;
  }
  if (status.state == BrokerState::kUnreachable && status.failures >= kFirstConnectAttempts) {
    SayAndWaitForClick(game, "The broker cannot be reached (" + status.reason + ").");
    return true;
  }
  return false;
}

void WriteResumeFile(Game& game) {
  RemoteLink& link = *game.remote_link;
  // Without the file the game cannot be resumed, but it is played all the same.
  WritePrivateFile(kResumeFile, FormatResumeFile(link.session->Keys()));
}

std::string StateRecord(Game& game) {
  std::string text = FormatGameHistory(RecordToKeep(game));
  std::erase(text, '\r');
  return text;
}

// Takes the game of a state from the other side (the host's at the meeting, or a side's when
// resuming): the board, the settings it was played with, the time limit. False for a record that
// cannot be read, which ends the link.
bool TakeGame(Game& game, const SessionEvent& event) {
  GameFileReading reading = ParseGameHistory(event.record);
  if (!reading.game || reading.game->played != event.turn) return false;
  RestoreGame(game, *reading.game);
  game.settings.time_limit = std::clamp(event.time_limit, 0, 32767);
  game.settings.player_mode = PlayerMode::kTwoPlayerRemote;
  game.remote_link->session->SetProgress(event.turn, event.gen,
                                         SideOfPlayer1First(reading.game->player1_first));
  return true;
}

// Ends the link with the position kept, after a message that breaks the rules.
void BrokenLink(Game& game) {
  game.remote_link->session->EndBroken();
  SayAndWaitForClick(game, "The other player's program broke the rules. The game stops here.");
  RemoveFileIfThere(kResumeFile);
  DropLink(game);
}

// The messages that only say something on the status row; true when `event` was one.
bool ShowPassingEvent(Game& game, const SessionEvent& event) {
  switch (event.kind) {
    case SessionEvent::kGone:
      ShowRemoteStatus(game, "The other player's connection is lost. Waiting for it...");
      return true;
    case SessionEvent::kReturned:
      ShowRemoteStatus(game, "The other player is back.");
      return true;
    case SessionEvent::kRefused:
      ShowRemoteStatus(game, "A message that was not the game's was refused.");
      return true;
    default:
      return false;
  }
}

// The other side left, or broke the rules: the link ends, the position stays. True when it did.
bool LinkEnded(Game& game, const SessionEvent& event) {
  if (event.kind == SessionEvent::kLeft) {
    SayAndWaitForClick(game, "The other player left the game.");
    RemoveFileIfThere(kResumeFile);
    DropLink(game);
    return true;
  }
  if (event.kind == SessionEvent::kBroken) {
    BrokenLink(game);
    return true;
  }
  return false;
}

bool MeetingAwaited(Game& game, const std::string& waiting);

// Waits for the meeting (or the resumed game) of a new link. True once the game is in memory.
bool AwaitMeeting(Game& game, const std::string& waiting) {
  PeerAwaited(game, true);
  const bool met = MeetingAwaited(game, waiting);
  // Once met the game's own turns say when this side's player is waited for.
  if (!met) PeerAwaited(game, false);
  return met;
}

bool MeetingAwaited(Game& game, const std::string& waiting) {
  Platform& p = game.platform;
  DrawPlayBar(game);
  for (;;) {
    ShowPlayBarHelp(game);
    if (ClickCounted(p) && ButtonHit(game) == 9) {
      EndRemoteGame(game);
      ShowRemoteStatus(game, "");
      return false;
    }
    if (!game.remote_link) return false;
    ShowConnection(game, waiting);
    if (FirstConnectionFailed(game)) {
      DropLink(game);
      return false;
    }
    RemoteSession& session = *game.remote_link->session;
    while (std::optional<SessionEvent> next = NextEvent(game)) {
      const SessionEvent& event = *next;
      if (ShowPassingEvent(game, event)) continue;
      switch (event.kind) {
        case SessionEvent::kMet:
          if (session.side() == Side::kHost) {
            ResetBoard(game);
            Settings& s = game.settings;
            game.turn_flag = !IsSet(s.first_mover);
            game.history.index = game.history.count = 0;
            game.history.player1_first = game.turn_flag;
            s.game_in_progress = kTrue;
            session.SetProgress(0, 0, SideOfPlayer1First(game.turn_flag));
          } else if (!TakeGame(game, event)) {
            BrokenLink(game);
            return false;
          } else {
            game.settings.tournament_conditions = kTrue;  // a new game, as the host's is
          }
          game.settings.game_in_progress = kTrue;
          WriteResumeFile(game);
          RemotePublishState(game);
          ShowRemoteStatus(game, "The other player is here.");
          return true;
        case SessionEvent::kResumed:
          if (!TakeGame(game, event)) {
            BrokenLink(game);
            return false;
          }
          RemotePublishState(game);
          ShowRemoteStatus(game, "The game goes on.");
          return true;
        case SessionEvent::kFull:
          SayAndWaitForClick(game, "That game has two players already.");
          DropLink(game);
          return false;
        case SessionEvent::kVersionsDiffer:
          SayAndWaitForClick(game, "The other player's program speaks another version.");
          DropLink(game);
          return false;
        case SessionEvent::kNoHost:
          ShowRemoteStatus(game, "No game with this code yet. Waiting for its host...");
          game.remote_link->status_shown = waiting;  // the connection line stays this one
          break;
        default:
          if (LinkEnded(game, event)) return false;
          break;
      }
    }
  }
}

std::uint64_t RandomCodeBits() {
  std::array<std::uint8_t, 8> bytes{};
  if (!SystemRandomBytes(bytes)) return 0;
  std::uint64_t bits = 0;
  for (std::uint8_t b : bytes) bits = bits << 8 | b;
  return bits;
}

// The side that has to move has a legal move somewhere.
bool AnyLegalMoveToMake(Game& game) {
  for (const Place& place : EvenFirstOrder()) {
    if (CountGains(game.board, place.x, place.y, game.Rules()).AnyLegal()) return true;
  }
  return false;
}

// The other side agreed to take back: the game in memory goes back to the session's turn.
HumanTurn TookBack(Game& game) {
  TakeBackTo(game, game.remote_link->session->Turn());
  RemotePublishState(game);
  DrawPlayBar(game);
  return {HumanTurnEnd::kTakenBack};
}

// The other side asks to take back: the player answers in the question box.
std::optional<HumanTurn> AnswerTakeBack(Game& game) {
  RemoteSession& session = *game.remote_link->session;
  const bool yes = ConfirmBox(game, "Take back?") != kFalse;
  if (!game.remote_link) return HumanTurn{HumanTurnEnd::kQuit};
  session.AnswerBack(yes);
  DrawPlayBar(game);
  if (yes) return TookBack(game);
  return std::nullopt;
}

// The state of a side that is ahead, taken when it only adds the other side's turns to ours
// (or is the take-back this side agreed to); anything else breaks the rules.
bool CatchUp(Game& game, const SessionEvent& event) {
  RemoteSession& session = *game.remote_link->session;
  GameFileReading reading = ParseGameHistory(event.record);
  if (!reading.game || reading.game->played != event.turn || event.gen != session.Gen()) {
    return false;
  }
  const MoveHistory& h = game.history;
  if (event.turn < h.index) return false;
  for (int i = 0; i < h.index; ++i) {
    if (reading.game->turns[static_cast<std::size_t>(i)] != h.moves[static_cast<std::size_t>(i)]) {
      return false;
    }
  }
  for (int t = h.index; t < event.turn; ++t) {
    if (session.MoverOf(t) != session.OtherSide()) return false;
  }
  RestoreGame(game, *reading.game);
  game.settings.player_mode = PlayerMode::kTwoPlayerRemote;
  session.SetProgress(event.turn, event.gen, SideOfPlayer1First(reading.game->player1_first));
  RemotePublishState(game);
  return true;
}

}  // namespace

bool RemotePlayOn(const Game& game) {
  return !game.remote.broker_url.empty() &&
         game.settings.player_mode == PlayerMode::kTwoPlayerRemote;
}

bool RemoteGameLinked(const Game& game) {
  return game.remote_link && game.remote_link->session && game.remote_link->session->Met() &&
         !game.remote_link->session->Ended() &&
         game.settings.player_mode == PlayerMode::kTwoPlayerRemote;
}

bool LocalSideToMove(const Game& game) {
  if (!RemoteGameLinked(game)) return true;
  // The host is player 1, whom the set turn flag names.
  return game.turn_flag == (game.remote_link->session->side() == Side::kHost);
}

bool HostRemoteGame(Game& game) {
  std::string code = game.remote.code;
  if (code.empty()) code = MakeGameCode(RandomCodeBits());
  if (!OpenLink(game, Side::kHost, code)) return false;
  return AwaitMeeting(game, "Waiting for the other player. Code " + FormatGameCode(code));
}

void JoinRemoteGame(Game& game, const std::string& typed) {
  std::optional<std::string> code = ReadGameCode(typed);
  if (!code) {
    SayAndWaitForClick(game, "That is not a game code.");
    return;
  }
  if (game.remote.broker_url.empty()) game.remote.broker_url = "mqtt://127.0.0.1:1883";
  game.settings.player_mode = PlayerMode::kTwoPlayerRemote;
  if (!OpenLink(game, Side::kGuest, *code)) return;
  if (!AwaitMeeting(game, "Joining the game " + FormatGameCode(*code) + "...")) return;
  PlayGame(game);
}

void AskAndJoinRemoteGame(Game& game) {
  Platform& p = game.platform;
  std::string typed;
  {
    PointerHidden hidden(p);
    p.ClearTextWindow();
    p.SetTextColor(15);
    p.LocateText(game.settings.status_row + 2, 1);
    typed = LineEntry(p, 20, "Code of the game to join : ");
    p.ClearTextWindow();
  }
  if (typed.empty()) return;
  JoinRemoteGame(game, typed);
}

RemoteTurn RemoteMove(Game& game) {
  Platform& p = game.platform;
  for (;;) {
    if (!RemoteGameLinked(game)) return {RemoteTurn::kUnlinked};
    RemoteLink& link = *game.remote_link;
    RemoteSession& session = *link.session;
    ShowPlayBarHelp(game);
    ShowConnection(game, session.BackPending() ? "Waiting for the other player's answer."
                                               : "The other player's turn.");
    if (ClickCounted(p)) {
      switch (ButtonHit(game)) {
        case 3:
          // This side's last turn is the one just made: the other side is asked.
          if (!session.AskBack()) p.Beep();
          break;
        case 8:
          SaveGameFile(game);
          break;
        case 9:
          return {RemoteTurn::kQuit};
        case 1:
        case 2:
          p.Beep();  // GIVE and MOVE are for this side's own turn
          break;
        default:
          break;
      }
    }
    while (std::optional<SessionEvent> next = NextEvent(game)) {
      const SessionEvent& event = *next;
      if (ShowPassingEvent(game, event)) continue;
      if (LinkEnded(game, event)) return {RemoteTurn::kUnlinked};
      switch (event.kind) {
        case SessionEvent::kMove: {
          const bool had_move = AnyLegalMoveToMake(game);
          if (event.cell == kNoCell) {
            ShowRemoteStatus(game, "");
            return {had_move ? RemoteTurn::kPassed : RemoteTurn::kForfeited};
          }
          if (!MakeMove(game.board, event.cell, game.Rules()).made) {
            BrokenLink(game);
            return {RemoteTurn::kUnlinked};
          }
          ShowRemoteStatus(game, "");
          // Shown as the computer's move is: the flash, then the pieces.
          FlashCell(game, event.cell);
          return {RemoteTurn::kMoved, event.cell};
        }
        case SessionEvent::kBackAnswered:
          if (event.agreed) {
            TookBack(game);
            ShowRemoteStatus(game, "");
            return {RemoteTurn::kTakenBack};
          }
          ShowRemoteStatus(game, "The other player said no.");
          break;
        case SessionEvent::kBackAsked:
          // Its last turn and this side's reply after it.
          if (std::optional<HumanTurn> end = AnswerTakeBack(game)) {
            return {end->end == HumanTurnEnd::kQuit ? RemoteTurn::kUnlinked
                                                    : RemoteTurn::kTakenBack};
          }
          break;
        case SessionEvent::kCatchUp:
          if (!CatchUp(game, event)) {
            BrokenLink(game);
            return {RemoteTurn::kUnlinked};
          }
          return {RemoteTurn::kTakenBack};
        default:
          break;
      }
    }
  }
}

std::optional<HumanTurn> RemoteDuringLocalTurn(Game& game) {
  if (!RemoteGameLinked(game)) return std::nullopt;
  ShowConnection(game, "Your turn.");
  while (std::optional<SessionEvent> next = NextEvent(game)) {
    const SessionEvent& event = *next;
    if (ShowPassingEvent(game, event)) continue;
    if (LinkEnded(game, event)) return HumanTurn{HumanTurnEnd::kQuit};
    if (event.kind == SessionEvent::kBackAsked) return AnswerTakeBack(game);
    if (event.kind == SessionEvent::kCatchUp) {
      if (!CatchUp(game, event)) {
        BrokenLink(game);
        return HumanTurn{HumanTurnEnd::kQuit};
      }
      return HumanTurn{HumanTurnEnd::kTakenBack};
    }
  }
  return std::nullopt;
}

std::optional<HumanTurn> RemoteTakeBack(Game& game) {
  Platform& p = game.platform;
  RemoteSession& session = *game.remote_link->session;
  if (!session.AskBack()) {
    p.Beep();
    return std::nullopt;
  }
  PeerAwaited(game, true);
  for (;;) {
    ShowConnection(game, "Waiting for the other player's answer.");
    ClickCounted(p);  // the clock and the help window answer; the bar waits for the answer
    ButtonHit(game);
    while (std::optional<SessionEvent> next = NextEvent(game)) {
      const SessionEvent& event = *next;
      if (ShowPassingEvent(game, event)) continue;
      if (LinkEnded(game, event)) return HumanTurn{HumanTurnEnd::kQuit};
      if (event.kind == SessionEvent::kBackAnswered) {
        if (event.agreed) return TookBack(game);
        PeerAwaited(game, false);
        ShowRemoteStatus(game, "The other player said no.");
        return std::nullopt;
      }
    }
    if (!RemoteGameLinked(game)) return HumanTurn{HumanTurnEnd::kQuit};
  }
}

void RemoteTurnBegins(Game& game) {
  if (RemoteGameLinked(game)) PeerAwaited(game, true);
}

void RemotePlayerWaitedFor(Game& game) { PeerAwaited(game, false); }

void RemoteSendTurn(Game& game, CellRef move) {
  if (RemoteGameLinked(game)) game.remote_link->session->SendMove(move);
}

void RemotePublishState(Game& game) {
  if (!game.remote_link || !game.remote_link->session) return;
  game.remote_link->session->PublishState(StateRecord(game), game.settings.time_limit);
}

void RemoteGameOver(Game& game) {
  if (!game.remote_link) return;
  if (game.remote_link->session) game.remote_link->session->Finish();
  RemoveFileIfThere(kResumeFile);
  DropLink(game);
}

void EndRemoteGame(Game& game) {
  if (!game.remote_link) return;
  if (game.remote_link->session) game.remote_link->session->SayBye();
  RemoveFileIfThere(kResumeFile);
  DropLink(game);
}

}  // namespace qv
