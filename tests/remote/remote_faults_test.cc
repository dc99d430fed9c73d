// What a remote game survives, each against a mosquitto of the test's own: the broker lost and
// started again, one side killed and started again, one side leaving, a client that knows the
// code and sends what it likes, and no broker at all. Where the game goes on, both sides must end
// with the files of the same game played locally.

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "game/game_record.h"
#include "platform/mqtt_connection.h"
#include "remote/game_code.h"
#include "remote/remote_games.h"
#include "remote/remote_message.h"

namespace qv::testing {
namespace {

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Waits until the runner has written `name`; false after `seconds`.
bool AppearsWithin(const Runner& runner, const std::string& name, int seconds = 60) {
  const std::int64_t give_up = NowMs() + seconds * 1000;
  while (!runner.Has(name)) {
    if (NowMs() > give_up) return false;
    poll(nullptr, 0, 10);
  }
  return true;
}

// `script` with `text` put in after the line `line`, which it must have.
std::string InsertedAfter(std::string script, const std::string& line, const std::string& text) {
  const std::size_t at = script.find(line + "\n");
  EXPECT_NE(at, std::string::npos) << line;
  if (at != std::string::npos) script.insert(at + line.size() + 1, text);
  return script;
}

// Whether one of the runner's dumps `stem`1.txt to `stem``count`.txt has `words`.
bool SomeDumpHas(const Runner& runner, const std::string& stem, int count,
                 const std::string& words) {
  for (int i = 1; i <= count; ++i) {
    if (runner.File(stem + std::to_string(i) + ".txt").find(words) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// `script` up to and with the line `line`, which it must have.
std::string CutAfter(const std::string& script, const std::string& line) {
  const std::size_t at = script.find(line + "\n");
  EXPECT_NE(at, std::string::npos) << line;
  return script.substr(0, at == std::string::npos ? 0 : at + line.size() + 1);
}

class RemoteFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() /
            ("qv-remote-faults-" + std::to_string(getpid()) + "-" + test->name());
    fs::remove_all(root_);
    game_ = PlanGame(GameType::kStandard);
    // The faults come at turns 1 to 3, each a move, with moves after them.
    ASSERT_GE(game_.turns.size(), 7u);
    for (std::size_t t = 1; t <= 4; ++t) ASSERT_NE(game_.turns[t], kNoCell) << t;
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(root_);
  }
  fs::path Dir(const std::string& name) {
    WriteFixture(root_ / name, game_);
    return root_ / name;
  }
  // The same game on one mouse, for the files both remote sides must end with.
  void StartLocal() {
    local_ = std::make_unique<Runner>(Dir("local"), ScriptFor(game_, Role::kLocal, ""));
    local_->Start();
  }
  void ExpectFilesOfTheLocalGame(Runner& side) {
    ASSERT_EQ(local_->Wait(), 0);
    for (const char* name : {"QUORVINT.GAM", "SAVEGAME.QRV"}) {
      ASSERT_TRUE(side.Has(name)) << side.dir() << " " << name;
      EXPECT_EQ(side.File(name), local_->File(name)) << name << ": " << side.dir();
    }
    EXPECT_NE(side.File("log").find("end script"), std::string::npos) << side.dir();
    EXPECT_EQ(side.File("log").find("await gave up"), std::string::npos) << side.dir();
    EXPECT_FALSE(side.Has("QUORVINT.RMT")) << side.dir();
  }

  // The guest killed as it waits for turn 3, and started again in its directory, where its
  // QUORVINT.RMT is, with the same code. The host dumps its status rows soon after the guest went
  // (away.txt) and a while after (still.txt); the guest is started again after that, and waits
  // ten seconds before its first click, while the host dumps its rows each second (back1.txt to
  // back8.txt).
  void KillTheGuestAndStartItAgain() {
    broker_ = std::make_unique<TestBroker>("faults-kill");
    ASSERT_TRUE(broker_->Start());
    StartLocal();
    const std::string url = broker_->Url();
    std::string dumps = "wait 1500\ndump away.txt\nwait 3500\ndump still.txt\n";
    for (int i = 1; i <= 8; ++i) dumps += "wait 1000\ndump back" + std::to_string(i) + ".txt\n";
    host_ = std::make_unique<Runner>(
        Dir("host"), InsertedAfter(ScriptFor(game_, Role::kHost, url), "dump turn2.txt", dumps));
    guest_ = std::make_unique<Runner>(
        Dir("guest"),
        CutAfter(ScriptFor(game_, Role::kGuest, url), "dump turn1.txt") + "wait 30000\n");
    host_->Start();
    guest_->Start();
    // The host has the guest's turn 1 and has made turn 2: the game's state is at turn 3.
    ASSERT_TRUE(AppearsWithin(*host_, "turn2.txt"));
    guest_->Kill();
    ASSERT_TRUE(guest_->Has("QUORVINT.RMT"));
    ASSERT_TRUE(AppearsWithin(*host_, "still.txt"));
    guest_ = std::make_unique<Runner>(
        guest_->dir(),
        InsertedAfter(ScriptFor(game_, Role::kGuest, url, 3), "wait 300", "wait 10000\n"));
    guest_->Start();
    EXPECT_EQ(host_->Wait(), 0);
    EXPECT_EQ(guest_->Wait(), 0);
  }

  // The guest leaves on its turn 3: the play bar's QUIT, the game menu's, the main menu's, and
  // YES to "Game in progress. Quit anyway.". The host, after its turn 2, `waits` (script lines)
  // for that, dumps its status row (left.txt), clicks the message away and saves the game on the
  // game menu.
  void LeaveOnTheGuestsTurn3(const std::string& waits) {
    broker_ = std::make_unique<TestBroker>("faults-quit");
    ASSERT_TRUE(broker_->Start());
    const std::string url = broker_->Url();
    guest_ = std::make_unique<Runner>(
        Dir("guest"), CutAfter(ScriptFor(game_, Role::kGuest, url), "dump turn1.txt") +
                          "await\nwait 300\nclick button 9\nwait 500\nclick button 9\n"
                          "wait 500\nclick button 9\nwait 500\nclick button 5\nwait 5000\n");
    host_ = std::make_unique<Runner>(
        Dir("host"), CutAfter(ScriptFor(game_, Role::kHost, url), "dump turn2.txt") + waits +
                         "dump left.txt\nclick 300 240\nwait 500\nclick button 5\nwait 500\n");
    host_->Start();
    guest_->Start();
    EXPECT_EQ(guest_->Wait(), 0);
    EXPECT_EQ(host_->Wait(), 0);
  }

  fs::path root_;
  PlannedGame game_;
  std::unique_ptr<Runner> local_;
  std::unique_ptr<TestBroker> broker_;
  std::unique_ptr<Runner> host_;
  std::unique_ptr<Runner> guest_;
};

TEST_F(RemoteFaults, TheBrokerKilledAndStartedAgainMidGame) {
  TestBroker broker("faults-restart");
  ASSERT_TRUE(broker.Start());
  StartLocal();
  Runner host(Dir("host"), ScriptFor(game_, Role::kHost, broker.Url()));
  Runner guest(Dir("guest"), ScriptFor(game_, Role::kGuest, broker.Url()));
  host.Start();
  guest.Start();
  ASSERT_TRUE(AppearsWithin(host, "turn2.txt"));
  broker.Kill();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ASSERT_TRUE(broker.Restart());
  EXPECT_EQ(host.Wait(), 0);
  EXPECT_EQ(guest.Wait(), 0);
  ExpectFilesOfTheLocalGame(host);
  ExpectFilesOfTheLocalGame(guest);
}

TEST_F(RemoteFaults, ASideKilledAndStartedAgainResumesAtTheTurnOfTheGame) {
  ASSERT_NO_FATAL_FAILURE(KillTheGuestAndStartItAgain());
  EXPECT_NE(host_->File("away.txt").find("Waiting for it..."), std::string::npos)
      << host_->File("away.txt");
  // Its return is a passing note: one of the dumps a second apart has it.
  EXPECT_TRUE(SomeDumpHas(*host_, "back", 8, "The other player is back."))
      << host_->File("back8.txt");
  ExpectFilesOfTheLocalGame(*host_);
  ExpectFilesOfTheLocalGame(*guest_);
}

// Five seconds after the guest went, the host's rows still say that it waits for it.
TEST_F(RemoteFaults, WhileASideIsAwayTheOtherSaysSoUntilItIsBack) {
  ASSERT_NO_FATAL_FAILURE(KillTheGuestAndStartItAgain());
  EXPECT_NE(host_->File("still.txt").find("Waiting for it..."), std::string::npos)
      << host_->File("still.txt");
}

TEST_F(RemoteFaults, ASideThatQuitsLeavesTheOtherItsPositionToSave) {
  ASSERT_NO_FATAL_FAILURE(LeaveOnTheGuestsTurn3("wait 8000\n"));
  EXPECT_NE(guest_->File("log").find("end quit"), std::string::npos);
  EXPECT_FALSE(guest_->Has("QUORVINT.RMT"));
  EXPECT_FALSE(host_->Has("QUORVINT.RMT"));
  for (const char* words : {"The other player left the game.", "Click either button."}) {
    EXPECT_NE(host_->File("left.txt").find(words), std::string::npos) << host_->File("left.txt");
  }
  ASSERT_TRUE(host_->Has("QUORVINT.GAM"));
  GameFileReading reading = ParseGameHistory(host_->File("QUORVINT.GAM"));
  ASSERT_TRUE(reading.game) << reading.line << ": " << reading.fault;
  EXPECT_EQ(reading.game->turns,
            std::vector<CellRef>(game_.turns.begin(), game_.turns.begin() + 3));
  EXPECT_EQ(reading.game->played, 3);
  EXPECT_TRUE(reading.game->in_progress);
}

// While the message waits for this side's click, the program no longer waits for the other side:
// an await of the script ends there.
TEST_F(RemoteFaults, AnAwaitForTheSideThatQuitsEndsWithTheMessage) {
  ASSERT_NO_FATAL_FAILURE(LeaveOnTheGuestsTurn3("await\nwait 300\n"));
  EXPECT_EQ(host_->File("log").find("await gave up"), std::string::npos);
  EXPECT_NE(host_->File("left.txt").find("The other player left the game."), std::string::npos)
      << host_->File("left.txt");
}

// A client that knows the code but has neither side's private key. For every message it sees it
// sends the same bytes again and a copy with one byte changed; for every new turn, junk, a
// payload larger than any message, and moves of either side under K_code, out of turn and
// illegal. None of it may change the game.
class HostileClient {
 public:
  explicit HostileClient(const std::string& url) : code_(DeriveCodeKeys(*ReadGameCode(kCode))) {
    BrokerOptions options;
    options.url = url;
    BrokerConnectResult result = ConnectToBroker(options, NowMs());
    EXPECT_TRUE(result.connection) << result.error;
    connection_ = std::move(result.connection);
    connection_->Subscribe("#");
  }

  bool Ready() const { return connection_->Status().subscribed; }
  int Sent() const { return sent_; }

  // Waits on the connection for up to `ms`, then acts on what came.
  void Serve(int ms) {
    pollfd fd{connection_->Descriptor(),
              static_cast<short>(POLLIN | (connection_->WantsWrite() ? POLLOUT : 0)), 0};
    const std::int64_t deadline = connection_->DeadlineMs();
    if (deadline >= 0) ms = static_cast<int>(std::clamp<std::int64_t>(deadline - NowMs(), 0, ms));
    poll(&fd, fd.fd >= 0 ? 1 : 0, ms);
    connection_->Service(NowMs());
    for (const BrokerMessage& m : connection_->TakeReceived()) Act(m);
  }

 private:
  void Send(const std::string& topic, const std::string& payload) {
    mine_.insert(payload);
    EXPECT_TRUE(connection_->Publish(topic, payload, false));
    ++sent_;
  }

  void Act(const BrokerMessage& m) {
    if (m.payload.empty() || mine_.contains(m.payload)) return;
    Send(m.topic, m.payload);
    std::string changed = m.payload;
    changed[(sent_ * 7) % changed.size()] ^= 0x01;
    Send(m.topic, changed);
    if (!m.payload.starts_with("QV1 state ")) return;
    const std::size_t at = m.payload.find("\nturn ");
    if (at == std::string::npos) return;
    const int turn = std::atoi(m.payload.c_str() + at + 6);
    if (turn <= last_turn_) return;
    last_turn_ = turn;
    // The two sides' public keys, which the state shows to anyone.
    const std::size_t keys = m.payload.find("\nkeys ");
    if (keys == std::string::npos) return;
    const std::optional<Key32> host_key = KeyFromHex(m.payload.substr(keys + 6, 64));
    const std::optional<Key32> guest_key = KeyFromHex(m.payload.substr(keys + 71, 64));
    ASSERT_TRUE(host_key && guest_key);
    for (Side side : {Side::kHost, Side::kGuest}) {
      Forge(side, turn, side == Side::kHost ? *host_key : *guest_key,
            side == Side::kHost ? *guest_key : *host_key);
    }
  }

  // Messages of `side`, whose public key is `key`, that anyone with the code can make.
  void Forge(Side side, int turn, const Key32& key, const Key32& peer) {
    const std::string topic = GameTopic(code_.game_id, side);
    const std::string other =
        GameTopic(code_.game_id, side == Side::kHost ? Side::kGuest : Side::kHost);
    // Its last will, as the broker would send it, and a hello for a game that has begun.
    RemoteMessage gone;
    gone.kind = MessageKind::kGone;
    gone.side = side;
    gone.key = key;
    Send(topic, FormatMessage(gone, code_.code_key));
    RemoteMessage hello;
    hello.side = side;
    hello.program_version = "hostile";
    hello.key = peer;
    hello.key[0] ^= 0x40;
    if (side == Side::kGuest) hello.peer = peer;
    Send(topic, FormatMessage(hello, code_.code_key));
    // This turn and the next, so that one of them is out of turn for the side; a level that a
    // Standard game does not have, a corner of the board, and none.
    for (int t : {turn, turn + 1}) {
      for (CellRef cell : {CellRef{7, 4, 3}, CellRef{1, 2, 1}, kNoCell}) {
        RemoteMessage move;
        move.kind = MessageKind::kMove;
        move.side = side;
        move.turn = t;
        move.cell = cell;
        const std::string bytes = FormatMessage(move, code_.code_key);
        Send(topic, bytes);
        Send(other, bytes);  // the header names another side than the topic
      }
    }
    for (MessageKind kind : {MessageKind::kBye, MessageKind::kBack, MessageKind::kYes}) {
      RemoteMessage message;
      message.kind = kind;
      message.side = side;
      message.turn = turn;
      Send(topic, FormatMessage(message, code_.code_key));
    }
    const char s = static_cast<char>(side);
    Send(topic,
         std::string("QV1 move ") + s + "\nturn " + std::to_string(turn) + "\ngen 0\ncell none\n");
    Send(topic, std::string("QV1 move ") + s + "\r\nturn 0\r\n");
    Send(topic, std::string("\x00\xff\x80 junk", 8) + std::to_string(turn));
    Send(topic,
         std::string("QV1 state ") + s + "\n" + std::string(70000, 'x') + std::to_string(turn));
  }

  CodeKeys code_;
  std::unique_ptr<BrokerConnection> connection_;
  std::set<std::string> mine_;
  int sent_ = 0;
  int last_turn_ = -1;
};

TEST_F(RemoteFaults, AClientThatKnowsTheCodeCannotChangeTheGame) {
  TestBroker broker("faults-hostile");
  ASSERT_TRUE(broker.Start());
  HostileClient hostile(broker.Url());
  const std::int64_t give_up = NowMs() + 20000;
  while (!hostile.Ready() && NowMs() < give_up) hostile.Serve(50);
  ASSERT_TRUE(hostile.Ready());
  StartLocal();
  Runner host(Dir("host"), ScriptFor(game_, Role::kHost, broker.Url()));
  Runner guest(Dir("guest"), ScriptFor(game_, Role::kGuest, broker.Url()));
  host.Start();
  guest.Start();
  const std::int64_t end = NowMs() + 120000;
  while (!(host.Done() && guest.Done()) && NowMs() < end) hostile.Serve(20);
  EXPECT_EQ(host.Wait(), 0);
  EXPECT_EQ(guest.Wait(), 0);
  EXPECT_GT(hostile.Sent(), 100);
  ExpectFilesOfTheLocalGame(host);
  ExpectFilesOfTheLocalGame(guest);
}

// START where nothing listens at the address, and where the broker refuses a client without a
// password: the status rows say so (said.txt, four seconds on), a click takes the message away
// (menu.txt), and the program goes on to the end of its script.
TEST_F(RemoteFaults, NoBrokerToPlayThrough) {
  TestBroker refusing("faults-refusing");
  ASSERT_EQ(RunProgram({"mosquitto_passwd", "-b", "-c", (refusing.dir() / "passwords").string(),
                        "player", "s3cret"},
                       refusing.dir() / "passwd.log"),
            0);
  ASSERT_TRUE(refusing.Start(
      "listener {PORT} 127.0.0.1\nallow_anonymous false\npassword_file {DIR}/passwords\n"));
  unsetenv("QV_REMOTE_USER");
  unsetenv("QV_REMOTE_PASSWORD");
  unsetenv("QV_REMOTE_PASSWORD_FILE");
  struct Case {
    const char* name;
    std::string url;
    const char* said;
    std::unique_ptr<Runner> runner;
  };
  Case cases[] = {
      {"nobody", "mqtt://127.0.0.1:" + std::to_string(FreeLoopbackPort()),
       "The broker cannot be reached", nullptr},
      {"refusing", refusing.Url(), "The broker refused", nullptr},
  };
  for (Case& c : cases) {
    c.runner = std::make_unique<Runner>(
        Dir(c.name), "args x --remote=" + c.url + " --code=" + kCode +
                         "\nwait 300\nclick button 6\nwait 200\nclick button 1\nwait 4000\n"
                         "dump said.txt\nclick 300 240\nwait 500\ndump menu.txt\n");
    c.runner->Start();
  }
  for (Case& c : cases) {
    EXPECT_EQ(c.runner->Wait(), 0) << c.name;
    for (const char* words : {c.said, "Click either button."}) {
      EXPECT_NE(c.runner->File("said.txt").find(words), std::string::npos)
          << c.name << "\n"
          << c.runner->File("said.txt");
    }
    EXPECT_EQ(c.runner->File("menu.txt").find("broker"), std::string::npos)
        << c.name << "\n"
        << c.runner->File("menu.txt");
    EXPECT_NE(c.runner->File("log").find("end script"), std::string::npos) << c.name;
  }
}

}  // namespace
}  // namespace qv::testing
