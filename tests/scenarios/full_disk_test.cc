// The game where its files or its output fail, through the headless runner. On a full disk,
// and where no save can be renamed into place, each of the five saves (the color defaults, a
// board setup file, the saved game, the whole game, the settings record at QUIT) fails with one
// message, every file that was there keeps its old content, and no temporary file is left. The
// disk is a small tmpfs that the test mounts (as root), the files that cannot be replaced are
// mount points; where mounting is refused, those cases are skipped and say so. Standard output
// and standard error that nobody reads do not end the game.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/read_all.h"

namespace fs = std::filesystem;
using qv::ReadAll;

namespace {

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

// The five files a save writes, each with content of its own.
std::map<std::string, std::string> OldFiles() {
  const std::string settings = std::string("\x01\x00\x01\x00\x01\x00\x00\x00\x00\x00", 10) +
                               "1           " + std::string(2, '\0');
  std::string board;
  for (int i = 0; i < 426; ++i) board += i == 7 ? " 1 " : " 0 ";
  return {
      {"QUORVINT.CLR", std::string("\x0B\x00\x0D\x00\x01\x00", 6)},
      {"QUORVINT.TMP", settings},
      {"MINE.QBS", board},
      {"SAVEGAME.QRV", " 1 \r\n 1 \r\n 1 \r\n-1 \r\n an earlier save \r\n"},
      {"QUORVINT.GAM", "QUORVINT.GAM 1\r\nan earlier save\r\n"},
  };
}

const std::vector<std::string> kSaves = {"options", "setup", "play", "game", "quit"};

// A script that saves each of the five files in turn. Each save is followed by a dump with its
// message (SAVE_error.txt in `out`), a click off the board and the buttons, and a dump without
// it (SAVE_after.txt): a second message would still stand there.
std::string EverySaveScript(const fs::path& outside) {
  const std::string out = outside.string() + "/";
  return "args x\nwait 200\n"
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
}

// Runs the headless runner on `script` in `dir`; its standard output and error, and whether it
// ended with status 0.
std::pair<std::string, bool> RunHeadless(const fs::path& dir, const fs::path& script) {
  const std::string command =
      "cd '" + dir.string() + "' && '" QV_HEADLESS "' '" + script.string() + "' 2>&1";
  std::string log;
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {"popen failed", false};
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) log.append(buffer, n);
  return {log, ::pclose(pipe) == 0};
}

std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(FullDiskTest, EverySaveFailsOnceAndKeepsTheOldFile) {
  if (!mounted_) GTEST_SKIP() << skip_reason_;
  const std::map<std::string, std::string> files = OldFiles();
  for (const auto& [name, content] : files)
    std::ofstream(disk_ / name, std::ios::binary) << content;
  ASSERT_TRUE(Fill()) << "the disk did not fill up";

  std::ofstream(outside_ / "script") << EverySaveScript(outside_);
  const auto [log, exited_well] = RunHeadless(disk_, outside_ / "script");
  EXPECT_TRUE(exited_well) << log;

  const std::string disk_full = "ERROR - Disk full.   Press either button to continue.";
  for (const std::string& save : kSaves) {
    EXPECT_EQ(StatusLine(outside_ / (save + "_error.txt")).substr(0, disk_full.size()), disk_full)
        << save;
    if (save != "quit") {
      EXPECT_EQ(StatusLine(outside_ / (save + "_after.txt")).find("ERROR"), std::string::npos)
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
  EXPECT_EQ(Entries(disk_),
            (std::vector<std::string>{"FILLER", "MINE.QBS", "QUORVINT.CLR", "QUORVINT.GAM",
                                      "QUORVINT.TMP", "SAVEGAME.QRV"}))
      << "a temporary file was left behind";
}

TEST_F(FullDiskTest, EverySaveWhoseRenameFailsLeavesNoTemporaryFile) {
  if (!mounted_) GTEST_SKIP() << skip_reason_;
  // Each file is a mount point, which a rename cannot replace (EBUSY), while it can still be
  // opened, read and written as any file.
  const std::map<std::string, std::string> files = OldFiles();
  fs::create_directories(outside_ / "bound");
  std::vector<fs::path> bound;
  for (const auto& [name, content] : files) {
    std::ofstream(disk_ / name, std::ios::binary) << content;
    std::ofstream(outside_ / "bound" / name, std::ios::binary) << content;
    if (::mount((outside_ / "bound" / name).c_str(), (disk_ / name).c_str(), nullptr, MS_BIND,
                nullptr) != 0) {
      for (const fs::path& path : bound) ::umount2(path.c_str(), MNT_DETACH);
      GTEST_SKIP() << "cannot bind a file here (" << std::strerror(errno) << ")";
    }
    bound.push_back(disk_ / name);
  }
  std::ofstream(outside_ / "script") << EverySaveScript(outside_);
  const auto [log, exited_well] = RunHeadless(disk_, outside_ / "script");
  std::vector<std::string> names = Entries(disk_);
  for (const fs::path& path : bound) ::umount2(path.c_str(), MNT_DETACH);
  EXPECT_TRUE(exited_well) << log;

  for (const std::string& save : kSaves) {
    EXPECT_EQ(StatusLine(outside_ / (save + "_error.txt")).rfind("ERROR - ", 0), 0u) << save;
    if (save != "quit") {
      EXPECT_EQ(StatusLine(outside_ / (save + "_after.txt")).find("ERROR"), std::string::npos)
          << save << ": a second message";
    }
  }
  for (const auto& [name, content] : files) {
    EXPECT_EQ(ReadAll(outside_ / "bound" / name), content) << name << " lost its old content";
  }
  EXPECT_EQ(names, (std::vector<std::string>{"MINE.QBS", "QUORVINT.CLR", "QUORVINT.GAM",
                                             "QUORVINT.TMP", "SAVEGAME.QRV"}))
      << "a temporary file was left behind";
}

// Standard output and standard error are pipes whose reader has gone, so that every write to
// them fails; the script's dump into a missing directory is a file error that the runner
// reports on standard error. The game still plays to its QUIT and writes its settings.
TEST(ClosedOutputTest, WritesNobodyReadsDoNotEndTheGame) {
  const fs::path dir =
      fs::temp_directory_path() / ("qv-closed-output-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "script") << "args x\nwait 1500\ndump "
                                << (dir / "missing" / "text.txt").string()
                                << "\nclick button 9\nwait 100\n";
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  ::close(pipe_ends[0]);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::signal(SIGPIPE, SIG_DFL);  // as a shell starts it, whatever the test runner does
    if (::chdir(dir.c_str()) != 0 || ::dup2(pipe_ends[1], 1) < 0 || ::dup2(pipe_ends[1], 2) < 0) {
      ::_exit(126);
    }
    ::execl(QV_HEADLESS, QV_HEADLESS, "script", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipe_ends[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1) << "the failed dump is an error of the run";
  EXPECT_EQ(fs::file_size(dir / "QUORVINT.TMP"), 24u) << "the settings were not written";
  fs::remove_all(dir);
}

}  // namespace
