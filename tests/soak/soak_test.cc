// Demo mode left running for a virtual day at each game type: the program's memory does not grow
// and the demo is still starting new games at the end. Virtual time makes the day short: the
// second of flash after each move takes none of the wall clock.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "game/game.h"
#include "game/settings_file.h"
#include "menus/main_menu.h"
#include "platform/headless/headless_backend.h"

namespace qv {
namespace {

constexpr std::int64_t kMinuteMs = 60'000;
constexpr std::int64_t kHourMs = 60 * kMinuteMs;
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build (unoptimised) makes every move some twenty times dearer and keeps freed
// memory in quarantine, so its run is shorter and its memory figures say nothing.
constexpr std::int64_t kRunMs = 20 * kMinuteMs;
constexpr bool kMeasureMemory = false;
#else
constexpr std::int64_t kRunMs = 24 * kHourMs;
constexpr bool kMeasureMemory = true;
#endif
// Allocator slack, not growth: a leak of a few bytes a move would be tens of times this after a
// day of about 86400 moves.
constexpr long kMarginKb = 512;

long PeakResidentKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The headless backend, watching the run from the step boundaries: the peak memory once a
// virtual minute has passed, and each restart of a demo game, which the board shows as fewer
// pieces than at the step before (a move only ever adds a piece).
class WatchedBackend : public HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;

  void Poll(std::int64_t deadline_ms) override {
    HeadlessBackend::Poll(deadline_ms);
    Watch();
  }
  void WaitUntil(std::int64_t deadline_ms) override {
    HeadlessBackend::WaitUntil(deadline_ms);
    Watch();
  }

  const Game* game = nullptr;
  long minute_peak_kb = 0;
  int restarts = 0;
  std::int64_t last_restart_ms = -1;

 private:
  void Watch() {
    if (minute_peak_kb == 0 && NowMs() >= kMinuteMs) minute_peak_kb = PeakResidentKb();
    if (game == nullptr) return;
    int pieces = 0;
    for (int level = 1; level <= kLevels; ++level) {
      for (int x = 1; x <= 15; ++x) {
        for (int y = 1; y <= 19; ++y) pieces += game->board.At(x, y, level) != kEmpty;
      }
    }
    if (pieces < pieces_) {
      ++restarts;
      last_restart_ms = NowMs();
    }
    pieces_ = pieces;
  }
  int pieces_ = 0;
};

class SoakTest : public ::testing::TestWithParam<int> {};

TEST_P(SoakTest, DemoRunsADayInConstantMemory) {
  // A directory of its own, since the run writes the settings files where it stands.
  std::string dir = "soak-XXXXXX";
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  Settings settings;
  settings.game_type = static_cast<GameType>(GetParam());
  settings.player_mode = PlayerMode::kDemo;
  settings.skill_level = SkillLevel::kRandomMove;  // so that the games differ
  const SettingsRecord record = MakeSettingsRecord(settings);
  std::ofstream(kTempSaveFile, std::ios::binary)
      .write(reinterpret_cast<const char*>(record.data()), record.size());

  // START is button 6 of the main menu; the demo then runs until the script runs out.
  const std::string text =
      "args x\nwait 2000\nclick 354 450\nwait " + std::to_string(kRunMs) + "\n";
  Script script;
  std::string error;
  ASSERT_TRUE(ParseScript(text, script, error)) << error;
  std::ostream no_log(nullptr);
  WatchedBackend backend(std::move(script), no_log);
  Platform platform(backend);
  Game game(platform);
  backend.game = &game;
  EXPECT_THROW(StartUp(game), ProgramStop);
  const long day_peak_kb = PeakResidentKb();

  EXPECT_GE(backend.NowMs(), kRunMs);
  // Games of random moves last minutes (three-level ones up to about ten); the demo must have
  // begun one in the last half hour.
  constexpr std::int64_t kLongGameMs = 30 * kMinuteMs;
  EXPECT_GE(backend.restarts, std::max<std::int64_t>(1, kRunMs / kLongGameMs));
  EXPECT_GT(backend.last_restart_ms, backend.NowMs() - kLongGameMs);
  std::cout << "game type " << GetParam() << ": " << backend.restarts << " demo games, peak "
            << backend.minute_peak_kb << " kB after a virtual minute, " << day_peak_kb
            << " kB after " << kRunMs / kMinuteMs << " virtual minutes\n";
  if (kMeasureMemory) {
    ASSERT_GT(backend.minute_peak_kb, 0);
    EXPECT_LE(day_peak_kb, backend.minute_peak_kb + kMarginKb);
  }
  ASSERT_EQ(chdir(".."), 0);
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(GameTypes, SoakTest, ::testing::Values(1, 2, 3),
                         [](const auto& info) { return "GameType" + std::to_string(info.param); });

}  // namespace
}  // namespace qv
