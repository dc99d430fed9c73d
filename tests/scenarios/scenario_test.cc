// Runs every scenario under tests/scenarios/NAME/: the script `script` through the headless
// runner in a fresh directory, then compares the event log with expected/log and every other
// file in expected/ with the file of the same name that the run produced (PNG files by their
// pixels); the fixtures beside the script are copied into that directory first, as old as
// `ages` says. QV_UPDATE_SCENARIOS=1 rewrites the expected files from the run instead.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/png.h"
#include "support/read_all.h"

namespace fs = std::filesystem;
using qv::ReadAll;

namespace {

std::string RunScenario(const fs::path& dir, const fs::path& work, int& status) {
  fs::remove_all(work);
  fs::create_directories(work);
  for (const auto& entry : fs::directory_iterator(dir)) {
    const fs::path name = entry.path().filename();
    if (entry.is_regular_file() && name != "script" && name != "ages") {
      fs::copy_file(entry.path(), work / name);  // fixtures the run reads
    }
  }
  // A checkout gives every fixture the same age, so a scenario that depends on which file was
  // written last names, in `ages`, each such fixture and how many minutes old its copy is.
  std::ifstream ages(dir / "ages");
  std::string name;
  int minutes = 0;
  while (ages >> name >> minutes) {
    fs::last_write_time(work / name,
                        fs::file_time_type::clock::now() - std::chrono::minutes(minutes));
  }
  std::string command =
      "cd '" + work.string() + "' && '" QV_HEADLESS "' '" + (dir / "script").string() + "' 2>&1";
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "popen failed";
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  status = pclose(pipe);
  return output;
}

class ScenarioTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ScenarioTest, MatchesExpected) {
  const fs::path dir = fs::path(QV_SCENARIOS) / GetParam();
  const fs::path work =
      fs::temp_directory_path() / ("qv-scenario-" + GetParam() + "-" + std::to_string(getpid()));
  int status = 0;
  std::string log = RunScenario(dir, work, status);
  EXPECT_EQ(status, 0) << log;
  const fs::path expected = dir / "expected";
  if (std::getenv("QV_UPDATE_SCENARIOS")) {
    std::vector<fs::path> names;
    if (fs::exists(expected)) {
      for (const auto& e : fs::directory_iterator(expected)) names.push_back(e.path().filename());
    }
    fs::create_directories(expected);
    std::ofstream(expected / "log", std::ios::binary) << log;
    for (const auto& name : names) {
      if (name != "log" && fs::exists(work / name)) {
        fs::copy_file(work / name, expected / name, fs::copy_options::overwrite_existing);
      }
    }
    fs::remove_all(work);
    GTEST_SKIP() << "expected files rewritten";
  }
  ASSERT_TRUE(fs::exists(expected / "log")) << "no expected/log; run with QV_UPDATE_SCENARIOS=1";
  EXPECT_EQ(log, ReadAll(expected / "log"));
  for (const auto& entry : fs::directory_iterator(expected)) {
    const fs::path name = entry.path().filename();
    if (name == "log") continue;
    ASSERT_TRUE(fs::exists(work / name)) << name << " was not produced";
    if (name.extension() == ".png") {
      qv::IndexedPicture want, got;
      ASSERT_TRUE(qv::ReadPalettePng(entry.path(), want)) << name << " (expected) is unreadable";
      ASSERT_TRUE(qv::ReadPalettePng(work / name, got)) << name << " is not an 8-bit palette PNG";
      ASSERT_EQ(got.width, want.width) << name;
      ASSERT_EQ(got.height, want.height) << name;
      size_t differ = 0, first = 0;
      for (size_t i = 0; i < want.pixels.size(); ++i) {
        if (want.pixels[i] != got.pixels[i] && differ++ == 0) first = i;
      }
      EXPECT_EQ(differ, 0u) << name << ": pixels differ, first at (" << first % want.width << ", "
                            << first / want.width << ")";
    } else {
      EXPECT_EQ(ReadAll(work / name), ReadAll(entry.path())) << name;
    }
  }
  if (!HasFailure()) fs::remove_all(work);
}

std::vector<std::string> Scenarios() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(QV_SCENARIOS)) {
    if (e.is_directory() && fs::exists(e.path() / "script")) names.push_back(e.path().filename());
  }
  // Directory iteration has no specified order; sorting keeps the test order stable.
  std::sort(names.begin(), names.end());
  return names;
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScenarioTest, ::testing::ValuesIn(Scenarios()),
                         [](const auto& info) {
                           // GoogleTest allows only letters, digits and underscores here, so "a-b"
                           // becomes "a_b". Names must stay unique after this, so directories
                           // "a-b" and "a_b" cannot coexist.
                           std::string n = info.param;
                           for (char& c : n) {
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return n;
                         });

}  // namespace

TEST(RunnerTest, UnreadableScriptExitsWith2AndOneLine) {
  const fs::path dir = fs::temp_directory_path() / ("qv-runner-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // The first line is valid, so the expected message also proves that script lines are counted
  // from 1.
  std::ofstream(dir / "script") << "wait 10\nfly away\n";
  std::string command = "'" QV_HEADLESS "' '" + (dir / "script").string() + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[512] = {};
  // One fread suffices, as it blocks until end of output or 511 bytes.
  size_t n = std::fread(buffer, 1, sizeof buffer - 1, pipe);
  int status = pclose(pipe);
  // pclose returns a wait status, from which the exit code must be extracted; on Linux, exit code
  // 2 arrives as 512.
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_EQ(std::string(buffer, n), "quorvinta-headless: script line 2: unknown command 'fly'\n");
  fs::remove_all(dir);
}

// The script's command line loses the game's options as the game's own does; a bad one is the
// script's fault.
TEST(RunnerTest, BadOptionInTheScriptsCommandLineExitsWith2) {
  const fs::path dir = fs::temp_directory_path() / ("qv-runner-args-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // The value 0 lies just below the accepted range of 1 to 10000.
  std::ofstream(dir / "script") << "args --strong=0 x\nwait 10\n";
  std::string command = "cd '" + dir.string() + "' && '" QV_HEADLESS "' script 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[512] = {};
  size_t n = std::fread(buffer, 1, sizeof buffer - 1, pipe);
  int status = pclose(pipe);
  EXPECT_EQ(WEXITSTATUS(status), 2);
  // Comparing the whole output also rules out any extra line.
  EXPECT_EQ(std::string(buffer, n),
            "quorvinta-headless: args: --strong takes a whole number of milliseconds from 1 to "
            "10000, not '0'\n");
  fs::remove_all(dir);
}
