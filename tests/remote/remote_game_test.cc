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

  fs::path root_;
  PlannedGame game_;
};

TEST_P(RemoteGame, BothSidesEndWithTheFilesOfTheSameGamePlayedLocally) {
  TestBroker broker("game");
  ASSERT_TRUE(broker.Start());
  Runner local(Dir("local"), ScriptFor(game_, Role::kLocal, ""));
  Runner host(Dir("host"), ScriptFor(game_, Role::kHost, broker.Url()));
  Runner guest(Dir("guest"), ScriptFor(game_, Role::kGuest, broker.Url()));
  local.Start();
  host.Start();
  guest.Start();
  EXPECT_EQ(local.Wait(), 0);
  EXPECT_EQ(host.Wait(), 0);
  EXPECT_EQ(guest.Wait(), 0);
  ExpectSameFiles(host, local);
  ExpectSameFiles(guest, local);
  EXPECT_NE(host.File("log").find("end script"), std::string::npos);
  EXPECT_EQ(host.File("log").find("await gave up"), std::string::npos);
  EXPECT_EQ(guest.File("log").find("await gave up"), std::string::npos);
  // Nothing of the game is kept for resuming once it is over.
  EXPECT_FALSE(host.Has("QUORVINT.RMT"));
  EXPECT_FALSE(guest.Has("QUORVINT.RMT"));
}

INSTANTIATE_TEST_SUITE_P(EachGameType, RemoteGame,
                         ::testing::Values(GameType::kStandard, GameType::kMultiLevel,
                                           GameType::kThreeLevel));

}  // namespace
}  // namespace qv::testing
