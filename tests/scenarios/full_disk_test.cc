// The game on a full disk, through the headless runner: each of the five saves (the color
// defaults, a board setup file, the saved game, the whole game, the settings record at QUIT)
// fails with one
// message, and every file that was there keeps its old content. The disk is a small tmpfs that
// the test mounts (as root); where mounting is refused, the test is skipped and says so.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The status line of a text dump (row 50 at 640x480).
std::string StatusLine(const fs::path& dump) {
  std::istringstream in(ReadAll(dump));
  std::string line;
  for (int row = 1; row <= 50 && std::getline(in, line); ++row) {
  }
  return line;
}

class FullDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string id = std::to_string(::getpid());
    disk_ = fs::temp_directory_path() / ("qv-full-disk-" + id);
    outside_ = fs::temp_directory_path() / ("qv-full-disk-out-" + id);
    fs::remove_all(outside_);
    fs::create_directories(outside_);
    fs::create_directories(disk_);
    if (::mount("tmpfs", disk_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") != 0) {
      skip_reason_ = std::string("cannot mount a tmpfs here (") + std::strerror(errno) +
                     "): the full-disk case is not run";
      return;
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) ::umount2(disk_.c_str(), MNT_DETACH);
    std::error_code ignored;
    fs::remove(disk_, ignored);
    if (!HasFailure()) fs::remove_all(outside_, ignored);
  }

  // Fills the disk to the last byte; true when a further write is refused.
  bool Fill() {
    {
      std::ofstream filler(disk_ / "FILLER", std::ios::binary);
      const std::string block(4096, 'f');
      while (filler.write(block.data(), block.size())) filler.flush();
    }
    std::FILE* probe = std::fopen((disk_ / "PROBE").c_str(), "wb");
    if (probe == nullptr) return false;
    const bool refused = std::fputc('p', probe) == EOF || std::fflush(probe) != 0;
    std::fclose(probe);
    fs::remove(disk_ / "PROBE");
    return refused;
  }

  fs::path disk_;     // the full disk, where the game runs
  fs::path outside_;  // the script and the text dumps, which must not need the full disk
  bool mounted_ = false;
  std::string skip_reason_;
};

TEST_F(FullDiskTest, EverySaveFailsOnceAndKeepsTheOldFile) {
  if (!mounted_) GTEST_SKIP() << skip_reason_;
  const std::string settings = std::string("\x01\x00\x01\x00\x01\x00\x00\x00\x00\x00", 10) +
                               "1           " + std::string(2, '\0');
  std::string board;
  for (int i = 0; i < 426; ++i) board += i == 7 ? " 1 " : " 0 ";
  const std::map<std::string, std::string> files = {
      {"QUORVINT.CLR", std::string("\x0B\x00\x0D\x00\x01\x00", 6)},
      {"QUORVINT.TMP", settings},
      {"MINE.QBS", board},
      {"SAVEGAME.QRV", " 1 \r\n 1 \r\n 1 \r\n-1 \r\n an earlier save \r\n"},
      {"QUORVINT.GAM", "QUORVINT.GAM 1\r\nan earlier save\r\n"},
  };
  for (const auto& [name, content] : files)
    std::ofstream(disk_ / name, std::ios::binary) << content;
  ASSERT_TRUE(Fill()) << "the disk did not fill up";

  const std::string out = outside_.string() + "/";
  // Each failed save is followed by a dump with its message, a click off the board and the
  // buttons, and a dump without it: a second message would still stand there.
  const std::string script =
      "args x\nwait 200\n"
      // The options menu's SAVE.
      "click 418 450\nwait 100\nclick 226 450\nwait 100\n"
      "dump " +
      out +
      "options_error.txt\nclick 300 420\nwait 100\n"
      "dump " +
      out +
      "options_after.txt\nclick 546 450\nwait 100\n"
      // The setup editor's SAVE as MINE; QUIT and no.
      "move 34 450\nwait 20\nclick 34 450\nwait 50\n"
      "move 226 450\nwait 20\nclick 226 450\ntype MINE\nkey Enter\nwait 50\n"
      "dump " +
      out +
      "setup_error.txt\nclick 300 420\nwait 100\n"
      "dump " +
      out +
      "setup_after.txt\n"
      "move 546 450\nwait 20\nclick 546 450\nmove 354 450\nwait 20\nclick 354 450\nwait 100\n"
      // A game: SAVE on the play bar during the first, human turn; QUIT twice.
      "click 354 450\nwait 100\nclick 34 450\nwait 300\nclick 482 450\nwait 100\n"
      "dump " +
      out +
      "play_error.txt\nclick 300 420\nwait 100\n"
      "dump " +
      out +
      "play_after.txt\nclick 546 450\nwait 100\n"
      // The game menu's SAVE of the whole game; QUIT.
      "click 290 450\nwait 100\n"
      "dump " +
      out +
      "game_error.txt\nclick 300 420\nwait 100\n"
      "dump " +
      out +
      "game_after.txt\nclick 546 450\nwait 100\n"
      // QUIT, YES to the question of the game in progress: the settings record fails.
      "click 546 450\nwait 100\nclick 290 450\nwait 100\n"
      "dump " +
      out + "quit_error.txt\nclick 300 420\nwait 100\n";
  std::ofstream(outside_ / "script") << script;

  const std::string command = "cd '" + disk_.string() + "' && '" QV_HEADLESS "' '" +
                              (outside_ / "script").string() + "' 2>&1";
  std::string log;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) log.append(buffer, n);
  EXPECT_EQ(::pclose(pipe), 0) << log;

  const std::string disk_full = "ERROR - Disk full.   Press either button to continue.";
  for (const char* save : {"options", "setup", "play", "game", "quit"}) {
    EXPECT_EQ(StatusLine(outside_ / (std::string(save) + "_error.txt")).substr(0, disk_full.size()),
              disk_full)
        << save;
    if (std::string(save) != "quit") {
      EXPECT_EQ(StatusLine(outside_ / (std::string(save) + "_after.txt")).find("ERROR"),
                std::string::npos)
          << save << ": a second message";
    }
  }
  // One beep per message, and the options' and the editor's own after their saves.
  std::size_t beeps = 0;
  for (std::size_t at = log.find(" beep"); at != std::string::npos;
       at = log.find(" beep", at + 1)) {
    ++beeps;
  }
  EXPECT_EQ(beeps, 7u) << log;
  EXPECT_NE(log.find(" end quit"), std::string::npos) << log;

  for (const auto& [name, content] : files) {
    EXPECT_EQ(ReadAll(disk_ / name), content) << name << " lost its old content";
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(disk_)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"FILLER", "MINE.QBS", "QUORVINT.CLR", "QUORVINT.GAM",
                                             "QUORVINT.TMP", "SAVEGAME.QRV"}))
      << "a temporary file was left behind";
}

}  // namespace
