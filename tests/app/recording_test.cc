// A session recorded as a script of the headless runner replays to the same game.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/program.h"
#include "platform/headless/headless_backend.h"
#include "platform/key_names.h"
#include "platform/recording_backend.h"
#include "scratch_directory.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Multi level interactive, two players.
const std::string kTwoPlayers(
    "\x02\x00\x02\x00\x01\x00\x00\x00\x00\x00"
    "1           \x00\x00",
    24);

// Two players in a three-level game: a move on level 3 with both buttons, one on level 2 with
// the right, an illegal click, SAVE, then the window is closed.
constexpr const char* kSession = R"(time 09:30:15
args x
wait 300
click 226 450
wait 100
click 354 450
wait 100
click 34 450
wait 300
move 280 194
wait 50
click 280 194 both
wait 400
move 356 194
wait 50
click 356 194 right
wait 400
click 20 20
wait 400
click 482 450
wait 500
)";

class RecordingTest : public ::testing::Test {
 protected:
  // Runs `script_text` in a fresh directory `name` holding the two-player settings, recording
  // the session into `recorded` when given; returns the event log.
  std::string Run(const std::string& name, const std::string& script_text,
                  std::ostream* recorded = nullptr) {
    fs::create_directory(dir_ / name);
    fs::current_path(dir_ / name);
    std::ofstream("QUORVINT.TMP", std::ios::binary) << kTwoPlayers;
    Script script;
    std::string error;
    EXPECT_TRUE(ParseScript(script_text, script, error)) << error;
    std::ostringstream log;
    HeadlessBackend headless(std::move(script), log);
    {
      std::unique_ptr<RecordingBackend> recorder;
      if (recorded) recorder = std::make_unique<RecordingBackend>(headless, *recorded, "a test");
      Platform platform(recorder ? static_cast<Backend&>(*recorder) : headless);
      try {
        RunProgram(platform, true);
      } catch (const ProgramStop&) {
      }
    }
    fs::current_path(dir_);
    return log.str();
  }

  ScratchDirectory scratch_{"recording-test"};
  const fs::path& dir_ = scratch_.path();
};

TEST_F(RecordingTest, ARecordedSessionReplaysToTheSameGame) {
  std::ostringstream recorded;
  const std::string played = Run("played", kSession, &recorded);
  ASSERT_TRUE(fs::exists(dir_ / "played" / "SAVEGAME.QRV")) << played;
  const std::string replayed = Run("replayed", recorded.str());
  EXPECT_EQ(replayed, played) << recorded.str();
  EXPECT_EQ(ReadAll(dir_ / "replayed" / "SAVEGAME.QRV"), ReadAll(dir_ / "played" / "SAVEGAME.QRV"));
  EXPECT_EQ(ReadAll(dir_ / "replayed" / "QUORVINT.TMP"), ReadAll(dir_ / "played" / "QUORVINT.TMP"));
  // The settings of the session lead the script.
  EXPECT_NE(recorded.str().find("\ndisplay 12 9\nmouse yes\nargs x\ntime 09:30:15\n"),
            std::string::npos)
      << recorded.str();
}

// A script that did not reach its file is said to be lost, why, and only once it is.
TEST(RecordingFinish, SaysWhetherTheWholeScriptReachedItsFile) {
  Script script;
  std::string error;
  ASSERT_TRUE(ParseScript("wait 250\n", script, error)) << error;
  std::ostringstream log;
  HeadlessBackend headless(std::move(script), log);
  std::ostringstream good;
  std::ofstream full("/dev/full", std::ios::binary);
  ASSERT_TRUE(full.is_open());
  {
    RecordingBackend recorder(headless, good, "a test");
    RecordingBackend lost(headless, full, "a test");
    headless.WaitUntil(250);
    EXPECT_EQ(recorder.Finish(), 0);
    EXPECT_EQ(lost.Finish(), ENOSPC);
    EXPECT_EQ(lost.Finish(), ENOSPC);
  }
  // The session's last wait is written once, by Finish, and not again at the end.
  const std::string written = good.str();
  EXPECT_EQ(written.substr(written.size() - 10), "\nwait 250\n") << written;
  EXPECT_EQ(written.find("wait"), written.rfind("wait")) << written;
}

TEST(RecordingKeyNames, AreThoseOfTheScriptsKeyCommand) {
  const struct {
    int key;
    const char* name;
  } cases[] = {{13, "Enter"},
               {27, "Escape"},
               {8, "Backspace"},
               {9, "Tab"},
               {' ', "Space"},
               {'a', "a"},
               {'~', "~"},
               {'#', ""},
               {3, ""},
               {0x81, ""},
               {kKeyUp, "Up"},
               {kKeyRight, "Right"},
               {FunctionKey(10), "F10"},
               {FunctionKey(12), "F12"},
               {kKeyShiftEnter, "Shift+Enter"},
               {kKeyCtrlEnter, "Ctrl+Enter"},
               {FunctionKey(13), ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(RecordingBackend::KeyName(c.key), c.name) << c.key;
    // What the recorder writes, a script reads back as the same key.
    if (*c.name != '\0') {
      EXPECT_EQ(KeyByName(c.name), c.key) << c.name;
    }
  }
}

}  // namespace
}  // namespace qv
