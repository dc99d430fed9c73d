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
  // A line that stands for a while in place of what the link waits for.
  std::string note;
  std::int64_t note_until_ms = 0;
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

constexpr const char* kClickEither = "Click either button.";
// The first connection gives up after this many attempts (about two seconds): a broker that is
// not there is said at once rather than tried for ever from a menu.
constexpr int kFirstConnectAttempts = 3;
constexpr std::size_t kResumeFileLimit = 4096;
// Remote play writes in the middle of the bar, where buttons 4 to 7 are not drawn while a game
// is played, on the two rows above the scores: 32 columns from column 25.
constexpr int kStatusColumn = 25;
constexpr std::size_t kStatusWidth = 32;

// `text` in at most two lines of kStatusWidth, broken at a blank.
std::array<std::string, 2> StatusLines(const std::string& text) {
  std::array<std::string, 2> lines;
  std::size_t cut = text.size();
  if (cut > kStatusWidth) {
    cut = text.rfind(' ', kStatusWidth);
    if (cut == std::string::npos) cut = kStatusWidth;
  }
  lines[0] = text.substr(0, cut);
  std::size_t rest = text.find_first_not_of(' ', cut);
  if (rest != std::string::npos) lines[1] = text.substr(rest, kStatusWidth);
  for (std::string& line : lines) line.resize(kStatusWidth, ' ');
  return lines;
}

// True when the status rows show `lines` already (a redraw of the bar clears them).
bool StatusShown(Game& game, const std::array<std::string, 2>& lines) {
  const TextScreen& text = game.platform.text();
  for (int i = 0; i < 2; ++i) {
    for (std::size_t c = 0; c < kStatusWidth; ++c) {
      if (text.CharAt(game.settings.status_row + 3 + i, kStatusColumn + static_cast<int>(c)) !=
          static_cast<std::uint8_t>(lines[static_cast<std::size_t>(i)][c])) {
        return false;
      }
    }
  }
  return true;
}

void ShowRemoteStatus(Game& game, const std::string& text) {
  const std::array<std::string, 2> lines = StatusLines(text);
  if (StatusShown(game, lines)) return;
  Platform& p = game.platform;
  PointerHidden hidden(p);
  p.SetTextColor(14);
  for (int i = 0; i < 2; ++i) {
    p.LocateText(game.settings.status_row + 3 + i, kStatusColumn);
    p.PrintText(lines[static_cast<std::size_t>(i)]);
  }
}

// The message (at most one line) shown until a click, then the status rows cleared.
void SayAndWaitForClick(Game& game, const std::string& text) {
  Platform& p = game.platform;
  // This side's player is waited for now, whatever was waited for before.
  p.backend().NotePeerAwaited(false);
  p.Beep();
  std::string line = text;
  line.resize(std::max(kStatusWidth, text.size() + 1), ' ');
  ShowRemoteStatus(game, line + kClickEither);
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
      return "The broker refused the game.";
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
  std::string text = StatusText(status);
  if (status.state == BrokerState::kConnected) {
    text = game.platform.NowMs() < link.note_until_ms ? link.note : waiting;
  }
  ShowRemoteStatus(game, text);
}

// A line that stands for `ms` (3 s unless said) in place of what the link waits for.
constexpr std::int64_t kForever = INT64_MAX / 2;
void Note(Game& game, const std::string& text, std::int64_t ms = 3000) {
  if (game.remote_link) {
    game.remote_link->note = text;
    game.remote_link->note_until_ms = game.platform.NowMs() + ms;
  }
  ShowRemoteStatus(game, text);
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
    SayAndWaitForClick(game, "No random numbers to be had.");
    return false;
  }
  CredentialsResult credentials = BrokerCredentialsFromEnvironment();
  if (!credentials.error.empty()) {
    SayAndWaitForClick(game, "The broker's login is not set.");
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
    SayAndWaitForClick(game, "The broker's address is wrong.");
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
    SayAndWaitForClick(game, "The broker refused the game.");
    return true;
  }
  if (status.state == BrokerState::kUnreachable && status.failures >= kFirstConnectAttempts) {
    SayAndWaitForClick(game, "The broker cannot be reached.");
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
  SayAndWaitForClick(game, "The other side broke the rules.");
  RemoveFileIfThere(kResumeFile);
  DropLink(game);
}

// The messages that only say something on the status row; true when `event` was one.
bool ShowPassingEvent(Game& game, const SessionEvent& event) {
  switch (event.kind) {
    case SessionEvent::kGone:
      // Until it is back: every message of its after this one says so first.
      Note(game, "The other player is away. Waiting for it...", kForever);
      return true;
    case SessionEvent::kReturned:
      Note(game, "The other player is back.");
      return true;
    case SessionEvent::kRefused:
      Note(game, "A foreign message was refused.");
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
          Note(game, "The other player is here.");
          return true;
        case SessionEvent::kResumed:
          if (!TakeGame(game, event)) {
            BrokenLink(game);
            return false;
          }
          RemotePublishState(game);
          Note(game, "The game goes on.");
          return true;
        case SessionEvent::kFull:
          SayAndWaitForClick(game, "That game has two players.");
          DropLink(game);
          return false;
        case SessionEvent::kVersionsDiffer:
          SayAndWaitForClick(game, "The versions differ.");
          DropLink(game);
          return false;
        case SessionEvent::kNoHost:
          Note(game, "No game with this code yet. Waiting for its host...", kForever);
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
  // The question waits for this side's player, the other side for its answer.
  PeerAwaited(game, false);
  const bool yes = ConfirmBox(game, "Take back?") != kFalse;
  PeerAwaited(game, true);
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
  Backend& backend = game.platform.backend();
  backend.NoteGameCode(FormatGameCode(code));
  const bool met = AwaitMeeting(game, "Waiting for the other player. Code " + FormatGameCode(code));
  backend.NoteGameCode("");
  return met;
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
    ShowConnection(
        game, session.BackPending() ? "Waiting for the answer..." : "The other player's turn.");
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
          Note(game, "The other player said no.");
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
    ShowConnection(game, "Waiting for the answer...");
    ClickCounted(p);  // the clock and the help window answer; the bar waits for the answer
    ButtonHit(game);
    while (std::optional<SessionEvent> next = NextEvent(game)) {
      const SessionEvent& event = *next;
      if (ShowPassingEvent(game, event)) continue;
      if (LinkEnded(game, event)) return HumanTurn{HumanTurnEnd::kQuit};
      if (event.kind == SessionEvent::kBackAnswered) {
        if (event.agreed) return TookBack(game);
        PeerAwaited(game, false);
        Note(game, "The other player said no.");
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

void RemoteResync(Game& game) {
  if (!RemoteGameLinked(game)) return;
  const int turn = game.remote_link->session->Turn();
  if (game.history.index == turn) return;
  std::optional<GameRecord> record = RecordOfGame(game);
  int bad_turn = 0;
  if (!record || turn > static_cast<int>(record->turns.size())) return;
  record->played = turn;
  if (ReplayRecord(*record, &bad_turn)) RestoreGame(game, *record);
}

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
