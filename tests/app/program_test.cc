// The program as the window runs it: what a close that the program did not ask for keeps.
#include "app/program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/headless/headless_backend.h"
#include "scratch_directory.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// A settings record nobody would get from the defaults: "Multi level interactive", two players,
// skill level 3, player 2 first, 30 seconds, layout 1, wrap rule on.
const std::string kHandMadeRecord(
    "\x02\x00\x02\x00\x03\x00\xFF\xFF\x1E\x00"
    "1           "
    "\xFF\xFF",
    24);

class ClosedWindowTest : public ::testing::Test {
 protected:
  ClosedWindowTest() { std::ofstream(kTmp, std::ios::binary) << kHandMadeRecord; }

  // Runs the program until the script runs out, which the program takes as a closed window.
  void RunUntilClosed(const std::string& script_text) {
    Script script;
    std::string error;
    ASSERT_TRUE(ParseScript(script_text, script, error)) << error;
    std::ostringstream log;
    HeadlessBackend backend(std::move(script), log);
    Platform platform(backend);
    try {
      RunProgram(platform, true);
    } catch (const ProgramStop& stop) {
      EXPECT_EQ(stop.reason, ProgramStop::kCloseRequested) << log.str();
    }
  }

  static constexpr const char* kTmp = "QUORVINT.TMP";
  ScratchDirectory scratch_{"program-test"};
};

TEST_F(ClosedWindowTest, ClosedWhileAStartUpErrorWaitsLeavesTheSettingsFile) {
  fs::create_directory("QUORVINT.CLR");  // opening it fails before the settings are read
  RunUntilClosed("args x\nwait 2000\n");
  EXPECT_EQ(ReadAll(kTmp), kHandMadeRecord);
}

TEST_F(ClosedWindowTest, ClosedInTheMainMenuKeepsTheSettingsAsQuitDoes) {
  RunUntilClosed("args x\nwait 300\nclick 226 450\nwait 100\n");  // LEVEL: 3 -> 4
  std::string expected = kHandMadeRecord;
  expected[4] = 4;
  EXPECT_EQ(ReadAll(kTmp), expected);
}

}  // namespace
}  // namespace qv
