// The command shell: how the terminal's screen comes out on the text screen, and real shells run
// on a pseudo-terminal through the virtual-time backend.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"
#include "platform/shell_session.h"

namespace qv {
namespace {

std::string Row(const TextScreen& text, int row) {
  std::string line;
  for (int column = 1; column <= TextScreen::kColumns; ++column) {
    line += static_cast<char>(text.CharAt(row, column));
  }
  return line.substr(0, line.find_last_not_of(' ') + 1);
}

int ColorAt(const TextScreen& text, int row, int column) {
  return text.colors()[static_cast<size_t>((row - 1) * TextScreen::kColumns + column - 1)];
}

TextScreen FreshTextScreen() {
  TextScreen text;
  text.EnterTextMode();
  return text;
}

// ---- the terminal's picture ----

struct CellCase {
  const char* name;
  std::string output;  // what the program behind the terminal writes
  std::uint8_t ch;     // what the first cell then shows
  int color;
};

class TerminalCellTest : public ::testing::TestWithParam<CellCase> {};

TEST_P(TerminalCellTest, FirstCellShows) {
  TerminalScreen terminal(nullptr);
  terminal.Feed(GetParam().output);
  TextScreen text = FreshTextScreen();
  terminal.CopyTo(text);
  EXPECT_EQ(text.CharAt(1, 1), GetParam().ch);
  EXPECT_EQ(ColorAt(text, 1, 1), GetParam().color);
}

const CellCase kCells[] = {
    {"Plain", "A", 'A', 7},
    {"Red", "\x1b[31mA", 'A', 4},
    {"Blue", "\x1b[34mA", 'A', 1},
    {"Yellow", "\x1b[33mA", 'A', 6},
    {"Cyan", "\x1b[36mA", 'A', 3},
    {"BoldRedIsBright", "\x1b[1;31mA", 'A', 12},
    {"BoldIsWhite", "\x1b[1mA", 'A', 15},
    {"BrightCyan", "\x1b[96mA", 'A', 11},
    {"RgbToNearest", "\x1b[38;2;250;80;80mA", 'A', 12},
    {"Indexed256ToNearest", "\x1b[38;5;226mA", 'A', 14},
    {"BackgroundHidden", "\x1b[31;47mA", 'A', 4},
    {"ReverseTextStaysVisible", "\x1b[7mA", 'A', 7},
    {"ReverseBlankIsBlock", "\x1b[7m ", 0xDB, 7},
    {"ColoredBlankIsBlock", "\x1b[44m ", 0xDB, 1},
    {"LineDrawing", "\x1b(0q", 0xC4, 7},
    {"Accented", "\xC3\xA9", 0x82, 7},
    {"TypographicQuote", "\xE2\x80\x98", '\'', 7},
    {"NoSuchCharacter", "\xE2\x82\xAC", '?', 7},
};

INSTANTIATE_TEST_SUITE_P(Cells, TerminalCellTest, ::testing::ValuesIn(kCells),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TerminalScreenTest, EveryCodePageCharacterComesBack) {
  TerminalScreen terminal(nullptr);
  std::string output;
  for (int ch = 1; ch < 256; ++ch) output += Cp437ToUtf8(static_cast<std::uint8_t>(ch));
  terminal.Feed(output);  // wraps over four rows
  TextScreen text = FreshTextScreen();
  terminal.CopyTo(text);
  for (int ch = 1; ch < 256; ++ch) {
    EXPECT_EQ(text.CharAt((ch - 1) / 80 + 1, (ch - 1) % 80 + 1), ch) << "character " << ch;
  }
}

TEST(TerminalScreenTest, CarriesOnBelowTheLinesAlreadyShown) {
  TextScreen before = FreshTextScreen();
  before.PrintText("Enter 'EXIT' to return to Quorvinta...", true);
  before.PrintText("", true);
  before.SetTextColor(14);
  before.PrintText("Approx. \x9C 123 Kb Memory free.", true);
  TerminalScreen terminal(nullptr);
  terminal.Adopt(before);
  terminal.Feed("$ ");
  TextScreen after = FreshTextScreen();
  terminal.CopyTo(after);
  for (int row = 1; row <= 3; ++row) EXPECT_EQ(Row(after, row), Row(before, row));
  EXPECT_EQ(ColorAt(after, 3, 1), 14);
  EXPECT_EQ(ColorAt(after, 1, 1), 7);
  EXPECT_EQ(Row(after, 4), "$");
  // They are the terminal's own lines now: output scrolls them away.
  terminal.Feed(std::string(22, '\n'));
  terminal.CopyTo(after);
  EXPECT_EQ(Row(after, 2), Row(before, 3));
}

TEST(TerminalScreenTest, KeysGoOutAsATerminalSendsThem) {
  std::string sent;
  TerminalScreen terminal([&sent](std::string_view bytes) { sent += bytes; });
  const struct {
    int key;
    std::string bytes;
  } cases[] = {{'a', "a"},   {8, "\x7f"}, {9, "\t"},          {13, "\r"},
               {27, "\x1b"}, {3, "\x03"}, {0xE9, "\xC3\xA9"}, {'~', "~"}};
  for (const auto& c : cases) {
    sent.clear();
    terminal.Key(c.key);
    EXPECT_EQ(sent, c.bytes) << "key " << c.key;
  }
}

TEST(TerminalScreenTest, AnswersACursorPositionQuery) {
  std::string sent;
  TerminalScreen terminal([&sent](std::string_view bytes) { sent += bytes; });
  terminal.Feed("ab\x1b[6n");
  EXPECT_EQ(sent, "\x1b[1;3R");
}

// ---- which interpreter ----

class ShellFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qv-shell-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    for (const std::string& file : files_) unlink(file.c_str());
    rmdir(dir_.c_str());
  }
  std::string WriteFile(const std::string& name, const std::string& text, mode_t mode) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path) << text;
    chmod(path.c_str(), mode);
    files_.push_back(path);
    return path;
  }
  std::string dir_;
  std::vector<std::string> files_;
};

TEST_F(ShellFilesTest, ShellProgramIsShellWhenItCanRunElseBinSh) {
  std::string runnable = WriteFile("runnable", "#!/bin/sh\n", 0755);
  std::string plain = WriteFile("plain", "#!/bin/sh\n", 0644);
  const struct {
    const char* shell;
    std::string want;
  } cases[] = {{nullptr, "/bin/sh"},          {"", "/bin/sh"},
               {"/no/such/shell", "/bin/sh"}, {dir_.c_str(), "/bin/sh"},
               {plain.c_str(), "/bin/sh"},    {runnable.c_str(), runnable}};
  for (const auto& c : cases) {
    EXPECT_EQ(ShellProgram(c.shell), c.want) << (c.shell ? c.shell : "(unset)");
  }
}

// ---- real shells ----

int OpenDescriptors() {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
  closedir(dir);
  return count;
}

bool NoChildLeft() { return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

class ShellTest : public ShellFilesTest {
 protected:
  void SetUp() override {
    ShellFilesTest::SetUp();
    if (const char* shell = std::getenv("SHELL")) saved_shell_ = shell;
    setenv("SHELL", "/bin/sh", 1);
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    saved_cwd_ = cwd;
  }
  void TearDown() override {
    if (saved_shell_) {
      setenv("SHELL", saved_shell_->c_str(), 1);
    } else {
      unsetenv("SHELL");
    }
    for (const auto& [name, value] : saved_variables_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    EXPECT_EQ(chdir(saved_cwd_.c_str()), 0);
    ShellFilesTest::TearDown();
  }

  // Every key typed at once before the shell is up (they wait for its prompt); the script then
  // lasts `script_ms` more, far longer than a working test needs.
  static Script TypedAhead(const std::string& keys, std::int64_t script_ms = 3000) {
    Script script;
    for (char c : keys) {
      ScriptEvent& e = script.events.emplace_back();
      e.kind = ScriptEvent::kKey;
      e.key = c == '\n' ? 13 : static_cast<unsigned char>(c);
    }
    script.end_time = script_ms;
    return script;
  }
  static Script Parsed(const std::string& text) {
    Script script;
    std::string error;
    EXPECT_TRUE(ParseScript(text, script, error)) << error;
    return script;
  }

  // The game's way in: the text screen with its three lines of hints, then the shell.
  void Start(Script script) {
    backend_ = std::make_unique<HeadlessBackend>(std::move(script), log_);
    platform_ = std::make_unique<Platform>(*backend_);
    platform_->SetTextMode();
    platform_->ClearScreen();
    platform_->PrintText("Enter 'EXIT' to return to Quorvinta...", true);
    platform_->PrintText("", true);
    platform_->PrintText("Approx. 1234 Kb Memory free.", true);
  }
  // Runs the shell to its end; the real time it took, in seconds.
  double RunShell() {
    auto start = std::chrono::steady_clock::now();
    platform_->RunShell();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // Whether the screen shows `text` anywhere. Output is checked by something that only the
  // command's run prints (an expansion), since typed-ahead lines echo in between it.
  bool Contains(const std::string& text) const { return Screen().find(text) != std::string::npos; }
  std::string Screen() const {
    std::string all;
    for (int row = 1; row <= TextScreen::kTextModeRows; ++row) {
      all += Row(platform_->text(), row) + "\n";
    }
    return all;
  }

  // Sets a variable of the environment for this test only.
  void SetVariable(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved_variables_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name.c_str(), value.c_str(), 1);
  }

  std::optional<std::string> saved_shell_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_variables_;
  std::string saved_cwd_;
  std::ostringstream log_;
  std::unique_ptr<HeadlessBackend> backend_;
  std::unique_ptr<Platform> platform_;
};

TEST_F(ShellTest, TypedCommandRunsBelowTheHintsAndExitReturns) {
  int descriptors = OpenDescriptors();
  Start(TypedAhead("echo hi-$((40 + 2))\nexit\n"));
  RunShell();
  EXPECT_TRUE(Contains("hi-42")) << Screen();
  EXPECT_EQ(Row(platform_->text(), 1), "Enter 'EXIT' to return to Quorvinta...");
  EXPECT_EQ(Row(platform_->text(), 3), "Approx. 1234 Kb Memory free.");
  // The prompt comes on the row under the hints, and what was typed ahead after it.
  EXPECT_TRUE(Row(platform_->text(), 4).ends_with("echo hi-$((40 + 2))")) << Screen();
  EXPECT_LT(backend_->NowMs(), 3000);  // it returned; the script did not run out
  EXPECT_TRUE(NoChildLeft());
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

TEST_F(ShellTest, ExitInAnyCaseReturns) {
  const struct {
    const char* shell;
    const char* word;
  } cases[] = {{"/bin/sh", "EXIT"},   {"/bin/sh", "Exit"},   {"/bin/sh", "exit"},
               {"/bin/bash", "EXIT"}, {"/bin/bash", "eXiT"}, {"/bin/bash", "exit"}};
  // bash writes its history into the home directory as it ends.
  SetVariable("HOME", dir_);
  files_.push_back(dir_ + "/.bash_history");
  for (const auto& c : cases) {
    if (access(c.shell, X_OK) != 0) continue;
    setenv("SHELL", c.shell, 1);
    Start(TypedAhead(std::string(c.word) + "\n"));
    EXPECT_NO_THROW(RunShell()) << c.shell << " " << c.word << "\n" << Screen();
    EXPECT_TRUE(NoChildLeft());
  }
}

TEST_F(ShellTest, TheUsersOwnStartFilesAreStillRead) {
  SetVariable("HOME", dir_);
  files_.push_back(dir_ + "/.bash_history");
  WriteFile(".bashrc", "echo bashrc-$((2 + 3))\n", 0644);
  SetVariable("ENV", WriteFile("own-env", "echo env-$((3 + 4))\n", 0644));
  const struct {
    const char* shell;
    const char* shows;
  } cases[] = {{"/bin/sh", "env-7"}, {"/bin/bash", "bashrc-5"}};
  for (const auto& c : cases) {
    if (access(c.shell, X_OK) != 0) continue;
    setenv("SHELL", c.shell, 1);
    Start(TypedAhead("EXIT\n"));
    EXPECT_NO_THROW(RunShell()) << c.shell << "\n" << Screen();
    EXPECT_TRUE(Contains(c.shows)) << c.shell << "\n" << Screen();
  }
}

TEST_F(ShellTest, KeysTypedOneByOneReachTheShellAndBackspaceErases) {
  // Were Backspace not the terminal's erase character, the shell would read "exix", a control
  // character and "t", keep running, and the script would run out.
  Start(Parsed("wait 20\ntype exix\nkey Backspace\ntype t\nkey Enter\nwait 3000\n"));
  RunShell();
  EXPECT_TRUE(NoChildLeft());
}

TEST_F(ShellTest, ScriptEndingWhileTheShellRunsEndsTheShell) {
  int descriptors = OpenDescriptors();
  Start(TypedAhead("echo still-$((1 + 1))\n", 150));
  EXPECT_THROW(platform_->RunShell(), ProgramStop);
  EXPECT_TRUE(Contains("still-2")) << Screen();  // it was up and working when the run ended
  EXPECT_TRUE(NoChildLeft());
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

TEST_F(ShellTest, ShellGetsAVt100OfEightyByTwentyFiveInTheCurrentDirectory) {
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  char here[PATH_MAX];
  ASSERT_NE(realpath(dir_.c_str(), here), nullptr);
  Start(TypedAhead("echo T=$TERM; stty size; pwd\nexit\n"));
  RunShell();
  EXPECT_TRUE(Contains("T=vt100")) << Screen();
  EXPECT_TRUE(Contains("25 80")) << Screen();
  EXPECT_TRUE(Contains(here)) << Screen();
}

TEST_F(ShellTest, ShellRunsTheUsersInterpreter) {
  std::string own = WriteFile("own-shell", "#!/bin/sh\necho own-shell-here\nexec /bin/sh\n", 0755);
  setenv("SHELL", own.c_str(), 1);
  Start(TypedAhead("exit\n"));
  RunShell();
  EXPECT_TRUE(Contains("own-shell-here")) << Screen();
}

TEST_F(ShellTest, MissingInterpreterFallsBackToBinSh) {
  setenv("SHELL", "/no/such/shell", 1);
  Start(TypedAhead("echo fell-$((1 + 1))\nexit\n"));
  RunShell();
  EXPECT_TRUE(Contains("fell-2")) << Screen();
}

// The job and the program below run for half a minute; a shell that comes back within a third
// of that did not wait for them, however busy the machine (an idle one takes a few hundredths of
// a second).
TEST_F(ShellTest, ReturnsWhenTheShellEndsThoughAJobStillHoldsTheTerminal) {
  Start(TypedAhead("sleep 30 &\nexit\n"));
  EXPECT_LT(RunShell(), 10.0);
  EXPECT_TRUE(NoChildLeft());
}

TEST_F(ShellTest, ReturnsWhenTheTerminalClosesThoughTheShellLives) {
  // The shell becomes a program that lets go of the terminal and would run on for half a minute.
  Start(TypedAhead("exec sleep 30 </dev/null >/dev/null 2>&1\n"));
  EXPECT_LT(RunShell(), 10.0);
  EXPECT_TRUE(NoChildLeft());
}

}  // namespace
}  // namespace qv
