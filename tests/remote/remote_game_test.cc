// Two headless runners play whole games through a mosquitto of the test's own, each with a script
// of its own side's clicks, and a third plays the same game on one mouse. Both remote sides must
// end with the files of the local game, byte for byte, whatever happens to the broker or to one
// of the sides on the way.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "remote/remote_games.h"

namespace qv::testing {
namespace {

class RemoteGame : public ::testing::TestWithParam<GameType> {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("qv-remote-game-" + std::to_string(getpid()) + "-" +
                                         std::to_string(static_cast<int>(GetParam())));
    fs::remove_all(root_);
    game_ = PlanGame(GetParam());
    ASSERT_GE(game_.turns.size(), 4u);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(root_);
  }
  fs::path Dir(const std::string& name) {
    WriteFixture(root_ / name, game_);
    return root_ / name;
  }
  void ExpectSameFiles(const Runner& a, const Runner& b) {
    for (const char* name : {"QUORVINT.GAM", "SAVEGAME.QRV"}) {
      ASSERT_TRUE(a.Has(name)) << a.dir() << " " << name;
      ASSERT_TRUE(b.Has(name)) << b.dir() << " " << name;
      EXPECT_EQ(a.File(name), b.File(name)) << name << ": " << a.dir() << " " << b.dir();
    }
  }

  // The three run at once; both remote sides end with the local game's files, and neither
  // script waited in vain for the other side.
  void PlayAndCompare(Runner& local, Runner& host, Runner& guest) {
    local.Start();
    host.Start();
    guest.Start();
    EXPECT_EQ(local.Wait(), 0);
    EXPECT_EQ(host.Wait(), 0);
    EXPECT_EQ(guest.Wait(), 0);
    ExpectSameFiles(host, local);
    ExpectSameFiles(guest, local);
    EXPECT_EQ(host.File("log").find("await gave up"), std::string::npos);
    EXPECT_EQ(guest.File("log").find("await gave up"), std::string::npos);
  }

  fs::path root_;
  PlannedGame game_;
};

TEST_P(RemoteGame, BothSidesEndWithTheFilesOfTheSameGamePlayedLocally) {
  TestBroker broker("game");
  ASSERT_TRUE(broker.Start());
  Runner local(Dir("local"), ScriptFor(game_, Role::kLocal, ""));
  Runner host(Dir("host"), ScriptFor(game_, Role::kHost, broker.Url()));
  Runner guest(Dir("guest"), ScriptFor(game_, Role::kGuest, broker.Url()));
  PlayAndCompare(local, host, guest);
  EXPECT_NE(host.File("log").find("end script"), std::string::npos);
  // Nothing of the game is kept for resuming once it is over.
  EXPECT_FALSE(host.Has("QUORVINT.RMT"));
  EXPECT_FALSE(guest.Has("QUORVINT.RMT"));
}

// The host takes its first move back after the guest's reply, the guest agrees, and the game is
// played again from the start: both sides end as the local game in which BACK was clicked twice.
// One game type is enough: one whose game begins with two moves.
class RemoteTakeBack : public RemoteGame {};

TEST_P(RemoteTakeBack, ATakeBackBothSidesAgreeOnIsMadeOnBoth) {
  ASSERT_NE(game_.turns[0], kNoCell);
  ASSERT_NE(game_.turns[1], kNoCell);
  auto click = [](const CellRef& m) {
    return "click cell " + std::to_string(m.x) + " " + std::to_string(m.y) + " " + Button(m) + "\n";
  };
  // Inserted after the lines that open each script's game.
  auto with = [](std::string script, const std::string& after, const std::string& extra) {
    const std::size_t at = script.find(after);
    EXPECT_NE(at, std::string::npos);
    return script.insert(at + after.size(), extra);
  };
  const std::string started = "click button 1\nwait 200\n";
  TestBroker broker("back");
  ASSERT_TRUE(broker.Start());
  Runner local(Dir("local"),
               with(ScriptFor(game_, Role::kLocal, ""), started,
                    "wait 300\n" + click(game_.turns[0]) + "wait 300\n" + click(game_.turns[1]) +
                        "wait 300\nclick button 3\nwait 300\nclick button 3\n"));
  Runner host(Dir("host"), with(ScriptFor(game_, Role::kHost, broker.Url()), started,
                                "await\nwait 300\n" + click(game_.turns[0]) +
                                    "await\nwait 300\nclick button 3\n"));
  Runner guest(Dir("guest"), with(ScriptFor(game_, Role::kGuest, broker.Url()), "wait 300\n",
                                  "await\nwait 300\n" + click(game_.turns[1]) +
                                      "await\nwait 300\nclick button 5\n"));
  PlayAndCompare(local, host, guest);
}

INSTANTIATE_TEST_SUITE_P(MultiLevel, RemoteTakeBack, ::testing::Values(GameType::kMultiLevel));
INSTANTIATE_TEST_SUITE_P(EachGameType, RemoteGame,
                         ::testing::Values(GameType::kStandard, GameType::kMultiLevel,
                                           GameType::kThreeLevel));

}  // namespace
}  // namespace qv::testing
