#include "app/command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace qv {
namespace {

struct Case {
  std::vector<std::string> args;
  std::string game_text;
  std::optional<int> scale;
  bool fullscreen;
  bool ega;
  std::optional<std::string> data_dir;
  bool help;
  bool version;
  std::optional<int> strong_ms = {};
  bool aids = false;
};

// The arguments as typed, for the failure messages.
std::string Typed(const std::vector<std::string>& args) {
  // Quotes mark where each argument begins and ends: the arguments a and b c become 'a' 'b c' with
  // a space before each, and an empty list gives an empty text.
  std::string text;
  for (const std::string& arg : args) text += " '" + arg + "'";
  return text;
}

void PrintTo(const Case& c, std::ostream* out) { *out << Typed(c.args); }

// Cases are named by their place in the table; the arguments show in a failure.
template <typename T>
std::string ByIndex(const ::testing::TestParamInfo<T>& info) {
  // GoogleTest accepts only letters, digits and underscores in these names and wants them unique,
  // which the index provides. Counting starts at 0, and a row inserted in the middle renames those
  // after it.
  return "Row" + std::to_string(info.index);
}

class GameOptionsTest : public ::testing::TestWithParam<Case> {};

TEST_P(GameOptionsTest, OptionsAreTakenOutAndTheWordsLeftToTheGame) {
  const Case& c = GetParam();
  CommandLine line;
  std::string error;
  SCOPED_TRACE(Typed(c.args));
  ASSERT_TRUE(ParseCommandLine(c.args, GameOptions(), line, error)) << error;
  EXPECT_EQ(line.GameText(), c.game_text);
  EXPECT_EQ(line.scale, c.scale);
  EXPECT_EQ(line.fullscreen, c.fullscreen);
  EXPECT_EQ(line.ega, c.ega);
  EXPECT_EQ(line.data_dir, c.data_dir);
  EXPECT_EQ(line.help, c.help);
  EXPECT_EQ(line.version, c.version);
  EXPECT_EQ(line.strong_ms, c.strong_ms);
  EXPECT_EQ(line.aids, c.aids);
}

const std::optional<int> kNoScale;
const std::optional<std::string> kNoDir;

INSTANTIATE_TEST_SUITE_P(
    Table, GameOptionsTest,
    ::testing::Values(
        // An empty game command line: the help window opens at start-up.
        Case{{}, "", kNoScale, false, false, kNoDir, false, false},
        Case{{"--scale=2", "--fullscreen", "--ega"}, "", 2, true, true, kNoDir, false, false},
        // Any word skips the help window, wherever the options stand.
        Case{{"x"}, "x", kNoScale, false, false, kNoDir, false, false},
        Case{{"a", "--scale", "3", "b"}, "a b", 3, false, false, kNoDir, false, false},
        Case{{"-s", "4", "-f"}, "", 4, true, false, kNoDir, false, false},
        Case{{"-s5"}, "", 5, false, false, kNoDir, false, false},
        Case{{"-fh"}, "", kNoScale, true, false, kNoDir, true, false},
        // Without "=DIR" the user's data directory, and the next word stays the game's.
        Case{{"--data-dir", "x"}, "x", kNoScale, false, false, "", false, false},
        Case{{"--data-dir=/tmp/q"}, "", kNoScale, false, false, "/tmp/q", false, false},
        Case{{"--help", "--version"}, "", kNoScale, false, false, kNoDir, true, true},
        Case{{"-V"}, "", kNoScale, false, false, kNoDir, false, true},
        // "--" ends the options; a lone "-" is a word.
        Case{{"--", "--scale=2", "-f"},
             "--scale=2 -f",
             kNoScale,
             false,
             false,
             kNoDir,
             false,
             false},
        Case{{"-"}, "-", kNoScale, false, false, kNoDir, false, false},
        // A searching "Deep thought": half a second a move unless told; the value only with "=".
        Case{{"--strong"}, "", kNoScale, false, false, kNoDir, false, false, kDefaultStrongMs},
        Case{{"--strong=20", "x"}, "x", kNoScale, false, false, kNoDir, false, false, 20},
        Case{{"--strong", "20"}, "20", kNoScale, false, false, kNoDir, false, false, 500},
        Case{{"--strong=10000"}, "", kNoScale, false, false, kNoDir, false, false, 10000},
        Case{{"--aids", "x"}, "x", kNoScale, false, false, kNoDir, false, false, {}, true}),
    ByIndex<Case>);

struct BadCase {
  std::vector<std::string> args;
  std::string error;
};

void PrintTo(const BadCase& c, std::ostream* out) { *out << Typed(c.args); }

// A fixture of its own, since TestWithParam is bound to a single parameter type.
class BadGameOptionsTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadGameOptionsTest, AreRefusedWithOneLine) {
  CommandLine line;
  std::string error;
  SCOPED_TRACE(Typed(GetParam().args));
  EXPECT_FALSE(ParseCommandLine(GetParam().args, GameOptions(), line, error));
  EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadGameOptionsTest,
    ::testing::Values(
        BadCase{{"--bogus"}, "unknown option --bogus"}, BadCase{{"-x"}, "unknown option -x"},
        BadCase{{"--scale"}, "--scale needs a value"}, BadCase{{"-s"}, "-s needs a value"},
        BadCase{{"--fullscreen=yes"}, "--fullscreen takes no value"},
        BadCase{{"--aids=on"}, "--aids takes no value"},
        BadCase{{"--scale=0"}, "--scale takes a whole number from 1 to 16, not '0'"},
        BadCase{{"--scale=17"}, "--scale takes a whole number from 1 to 16, not '17'"},
        BadCase{{"--scale=2x"}, "--scale takes a whole number from 1 to 16, not '2x'"},
        BadCase{{"--scale="}, "--scale takes a whole number from 1 to 16, not ''"},
        BadCase{{"--strong=0"},
                "--strong takes a whole number of milliseconds from 1 to 10000, not '0'"},
        BadCase{{"--strong=10001"},
                "--strong takes a whole number of milliseconds from 1 to 10000, not '10001'"},
        BadCase{{"--strong=fast"},
                "--strong takes a whole number of milliseconds from 1 to 10000, not 'fast'"},
        BadCase{{"--record"}, "--record needs a value"},
        // An empty value is refused by every option that takes one; "--data-dir" and "--strong"
        // alone stand for their defaults, "=" with nothing after it for none.
        BadCase{{"--record="}, "--record needs a file name"},
        BadCase{{"--record", ""}, "--record needs a file name"},
        BadCase{{"--data-dir="}, "--data-dir= needs a directory name"},
        BadCase{{"--strong="},
                "--strong takes a whole number of milliseconds from 1 to 10000, not ''"}),
    ByIndex<BadCase>);

TEST(GameOptionsTest, RecordTakesTheNextArgumentAsItsFile) {
  CommandLine line;
  std::string error;
  const std::vector<std::string> args = {"--record", "x", "y"};
  ASSERT_TRUE(ParseCommandLine(args, GameOptions(), line, error)) << error;
  EXPECT_EQ(line.record, "x");
  EXPECT_EQ(line.GameText(), "y");
}

TEST(RunnerOptionsTest, KnowOnlyHelpAndVersion) {
  CommandLine line;
  std::string error;
  const std::vector<std::string> args = {"--scale=2"};
  EXPECT_FALSE(ParseCommandLine(args, RunnerOptions(), line, error));
  // The same line is parsed into again after the refusal, so the check of the words also fails if
  // anything from the first attempt lingers there.
  const std::vector<std::string> script = {"-V", "run.txt"};
  ASSERT_TRUE(ParseCommandLine(script, RunnerOptions(), line, error)) << error;
  EXPECT_TRUE(line.version);
  EXPECT_EQ(line.words, std::vector<std::string>{"run.txt"});
}

TEST(OptionsHelpTest, NamesEveryOptionWithItsValue) {
  // The space closing each searched text proves that the value ends there. Options without a
  // letter are indented six columns, level with the long names after "-s, ".
  const std::string help = OptionsHelp(GameOptions());
  EXPECT_NE(help.find("  -s, --scale=N "), std::string::npos) << help;
  EXPECT_NE(help.find("      --data-dir[=DIR] "), std::string::npos) << help;
  EXPECT_NE(help.find("  -h, --help "), std::string::npos) << help;
  EXPECT_NE(help.find("      --strong[=MS] "), std::string::npos) << help;
  // A help text of several lines goes on in the column of the first.
  EXPECT_NE(help.find("\n                        (default:"), std::string::npos) << help;
}

void PrintTestUsage(std::ostream& out) { out << "Usage: prog\n"; }

// Which answer wins when a line asks for several, and on which stream each goes.
TEST(ReadCommandLineTest, AnswersABadLineHelpAndVersionOnTheirStreams) {
  // No status means the program goes on to run; 0 follows an answered request and 2 a bad line,
  // whose message goes to err.
  const struct {
    std::vector<const char*> argv;
    std::optional<int> status;
    std::vector<std::string> words;
    const char* out;
    const char* err;
  } cases[] = {
      {{"prog", "x"}, std::nullopt, {"x"}, "", ""},
      {{"prog", "--version", "--help"}, 0, {}, "Usage: prog\n", ""},
      {{"prog", "-V"}, 0, {}, "prog 1.2\n", ""},
      // The line is read to its end before anything is answered.
      {{"prog", "--help", "--bogus"}, 2, {}, "", "prog: unknown option --bogus\nUsage: prog\n"},
      // A program may be started without even its own name.
      {{}, std::nullopt, {}, "", ""},
  };
  for (const auto& c : cases) {
    std::ostringstream out, err;
    // For the last row argc is 0 and data() may be null, so the call must not look at argv[0].
    const ProgramStart start =
        ReadCommandLine({"prog", "1.2", RunnerOptions(), PrintTestUsage},
                        static_cast<int>(c.argv.size()), c.argv.data(), out, err);
    // The program name is dropped from the trace; the empty row needs its own text because begin()
    // + 1 would pass the end.
    SCOPED_TRACE(c.argv.empty() ? "(no argv)" : Typed({c.argv.begin() + 1, c.argv.end()}));
    EXPECT_EQ(start.exit_status, c.status);
    EXPECT_EQ(start.line.words, c.words);
    EXPECT_EQ(out.str(), c.out);
    EXPECT_EQ(err.str(), c.err);
  }
}

// An answer that cannot be written (a full disk, a closed pipe) is a failure, said on `err`.
TEST(ReadCommandLineTest, HelpOrVersionThatCannotBeWrittenFailsWithOneLine) {
  for (const char* option : {"--help", "--version"}) {
    std::ostream full(nullptr);  // every write fails
    std::ostringstream err;
    const char* argv[] = {"prog", option};
    const ProgramStart start =
        ReadCommandLine({"prog", "1.2", RunnerOptions(), PrintTestUsage}, 2, argv, full, err);
    EXPECT_EQ(start.exit_status, 1) << option;
    EXPECT_EQ(err.str(), "prog: cannot write to standard output: write error\n") << option;
  }
}

}  // namespace
}  // namespace qv
