#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "game/settings_file.h"
#include "menus/options.h"
#include "platform/conversions.h"
#include "platform/headless/headless_backend.h"
#include "screen/board_screen.h"
#include "screen/clock.h"
#include "screen/error_report.h"
#include "screen/line_entry.h"
#include "setup/setup_editor.h"
#include "support/headless_game.h"
#include "support/read_all.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

TEST(ColorStepTest, PlayerColorsSkipSevenTheOtherPlayerAndTheGrid) {
  const struct {
    int color, other, grid, next;
  } cases[] = {
      {6, 8, 0, 9},    // 7 and 8 skipped
      {5, 6, 0, 8},    // 6 and 7 skipped
      {14, 1, 0, 2},   // past 14 to 1, which is taken
      {13, 14, 0, 1},  // 14 is taken, so round to 1
      {10, 12, 0, 11}, {11, 12, 0, 13}, {13, 12, 0, 14},
      {14, 12, 0, 1},  {5, 12, 6, 8},  // the grid's 6 and the board's 7
      {14, 1, 2, 3},                   // round past player 2 and the grid
      {20, 12, 0, 1},                  // a damaged defaults file's value joins the cycle at 1
      {-3, 12, 1, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NextPlayerColor(c.color, c.other, c.grid), c.next)
        << c.color << " / " << c.other << " / " << c.grid;
  }
}

TEST(ColorStepTest, CyclesFromTheDefaults) {
  int color = 12;
  std::string seen;
  for (int i = 0; i < 13; ++i) seen += IntToText(color = NextPlayerColor(color, 10, 0));
  EXPECT_EQ(seen, " 13 14 1 2 3 4 5 6 8 9 11 12 13");
  color = 0;
  seen.clear();
  for (int i = 0; i < 14; ++i) seen += IntToText(color = NextGridColor(color, 10, 12));
  EXPECT_EQ(seen, " 1 2 3 4 5 6 8 9 11 13 14 15 0 1");
}

TEST(ColorStepTest, GridSkipsSevenAndThePlayers) {
  const struct {
    int color, player1, player2, next;
  } cases[] = {{6, 10, 12, 8}, {15, 10, 12, 0}, {6, 8, 9, 10}, {14, 15, 0, 1},
               {5, 6, 1, 8},   {-4, 1, 2, 0},   {40, 0, 1, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(NextGridColor(c.color, c.player1, c.player2), c.next)
        << c.color << " / " << c.player1 << " / " << c.player2;
  }
}

TEST(TimeLimitTest, EntriesRoundHalfToEvenAndNegativesChangeNothing) {
  const struct {
    const char* entry;
    int limit;  // -1: unchanged
  } cases[] = {{"30", 30},
               {"0", 0},
               {"", 0},
               {"2.5", 2},
               {"3.5", 4},
               {"12ab", 12},
               {"-5", -1},
               {"abc", 0},
               {" 7", 7},
               {"9999", 9999},
               {".5", 0},
               {"-0.4", 0},
               {"-.6", -1},
               {"1.49", 1},
               {"1 2", 12},
               // Longer than the menu takes: what does not fit 16 bits changes nothing.
               {"32767", 32767},
               {"32768", -1},
               {"2147483648", -1},
               // Past 32767 once rounded, and with an exponent, as four characters allow.
               {"32767.4", 32767},
               {"32766.5", 32766},
               {"32767.5", -1},
               {"32767.6", -1},
               {"99999", -1},
               {"1e5", -1},
               {"4e4", -1},
               {"9e99", -1},
               {"3e4", 30000},
               {"1e-9", 0}};
  for (const auto& c : cases) {
    std::optional<int> limit = TimeLimitFromEntry(c.entry);
    EXPECT_EQ(limit.value_or(-1), c.limit) << '"' << c.entry << '"';
  }
  EXPECT_FALSE(TimeLimitFromEntry(std::string(400, '9')).has_value());  // beyond any integer
}

TEST(FileNameTest, OnlyNamesInTheCurrentDirectory) {
  EXPECT_TRUE(IsLocalFileName("BOARD"));
  EXPECT_TRUE(IsLocalFileName("my board"));
  EXPECT_TRUE(IsLocalFileName(".."));  // "...QBS" is a plain name once the extension is on
  EXPECT_FALSE(IsLocalFileName("../x"));
  EXPECT_FALSE(IsLocalFileName("/tmp/a"));
  EXPECT_FALSE(IsLocalFileName("a\\b"));
  EXPECT_FALSE(IsLocalFileName("C:\\X"));
}

// A game on the headless backend whose script supplies keys and clicks.
class SetupFixture : public HeadlessGameTest {
 protected:
  void Start(const std::string& script_text) {
    StartGame(script_text);
    platform_->errors().SetHandler([this](int code) {
      codes_ += IntToText(code);
      ReportError(*game_, code);
    });
  }
  std::string codes_;
};

std::string Padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

TEST_F(SetupFixture, LineEntryKeys) {
  const std::string block(1, kBlockCursor);
  const struct {
    const char* keys;  // script lines
    int max;
    const char* result;
    int beeps;
    std::string row;  // what the line shows afterwards, from the prompt on
  } cases[] = {
      {"type abc\nkey Enter", 8, "abc", 0, "> abc" + block},
      {"type abcdefghi\nkey Enter", 8, "abcdefgh", 1, "> abcdefgh" + block},
      {"key Backspace\nkey Enter", 8, "", 0, "> " + block},
      {"type ab\nkey Escape", 8, "", 0, "> ab" + block},
      {"key Enter", 4, "", 0, "> " + block},
      {"type abcdefgh\nkey Backspace\ntype yz\nkey Enter", 8, "abcdefgy", 1, "> abcdefgy" + block},
      // The blanks of every redraw take away the block a longer text left behind.
      {"type abc\nkey Backspace\nkey Backspace\nkey Enter", 8, "a", 0, "> a" + block},
      // Nothing is filtered: blanks, punctuation, a tab, the case as typed.
      {"type -1.x\nkey Space\nkey Tab\nkey Enter", 8, "-1.x \t", 0, "> -1.x \t" + block},
  };
  for (const auto& c : cases) {
    log_.str("");
    Start(std::string("wait 10\n") + c.keys + "\nwait 100000\n");
    platform_->LocateText(51, 1);
    EXPECT_EQ(LineEntry(*platform_, c.max, "> "), c.result) << c.keys;
    EXPECT_EQ(Beeps(), c.beeps) << c.keys;
    EXPECT_EQ(Row(51), Padded(c.row)) << c.keys;
    EXPECT_EQ(platform_->text().colors()[50 * 80], 15);
  }
}

TEST_F(SetupFixture, LineEntryTakesNoKeyTypedBeforeIt) {
  // A digit and an Escape typed on the screen before would fill the field and end it at once.
  Start("wait 10\ntype 7\nkey Escape\nwait 200\ntype 30\nkey Enter\nwait 100000\n");
  while (backend_->NowMs() < 100) platform_->Step();
  platform_->LocateText(51, 1);
  EXPECT_EQ(LineEntry(*platform_, 4, "> "), "30");
}

TEST_F(SetupFixture, LineEntryFieldStartsAfterThePromptWhereverTheCursorStands) {
  Start("wait 10\ntype 42\nkey Enter\nwait 100000\n");
  platform_->LocateText(52, 1);
  platform_->PrintText("old text that the field covers up");
  platform_->LocateText(52, 5);
  EXPECT_EQ(LineEntry(*platform_, 4, "t: "), "42");
  // The field is blanked for its length plus the block; beyond it the old text stays.
  EXPECT_EQ(Row(52),
            Padded("old t: 42" + std::string(1, kBlockCursor) + "  t the field covers up"));
}

// NEXT makes layout 2 the start at once; a piece placed after it reaches the start only
// through a yes to the question of QUIT.
TEST_F(SetupFixture, QuitTakesTheEditedBoardAsTheStartOnlyOnYes) {
  for (int answer_x : {354, 290}) {  // NO, YES
    Start(
        "wait 10\nmove 34 450\nwait 20\nclick 34 450\nmove 204 194\nwait 20\n"
        "click 204 194 right\nmove 546 450\nwait 20\nclick 546 450\nmove " +
        std::to_string(answer_x) + " 450\nwait 20\nclick " + std::to_string(answer_x) +
        " 450\nwait 100000\n");
    SetupEditor(*game_);
    EXPECT_EQ(game_->settings.layout_name, " 2");
    EXPECT_EQ(game_->board.At(5, 10, 1), kPlayer1);
    EXPECT_EQ(game_->board.At(8, 9, 1), kPlayer1);  // layout 2
    EXPECT_EQ(game_->start_position.At(8, 9, 1), kPlayer1);
    if (answer_x == 290) {
      EXPECT_TRUE(static_cast<const Board&>(game_->start_position) == game_->board);
    } else {
      EXPECT_EQ(game_->start_position.At(5, 10, 1), kEmpty);
    }
  }
}

// A click of the left button at a named place of the script, led by a move and a pause as a
// hand moves the mouse: the editor maps the pointer before it looks at the buttons.
std::string ClickAt(const std::string& place, const std::string& button = "") {
  return "move " + place + "\nwait 30\nclick " + place + (button.empty() ? "" : " " + button) +
         "\nwait 50\n";
}
const std::string kQuitYes = ClickAt("button 9") + ClickAt("button 5") + "wait 100000\n";
const std::string kQuitNo = ClickAt("button 9") + ClickAt("button 6") + "wait 100000\n";

TEST_F(SetupFixture, PiecesPlacedOnLevelThreeReachTheStart) {
  Start("wait 10\n" + ClickAt("button 5") + ClickAt("button 5") + ClickAt("cell 5 10", "right") +
        ClickAt("cell 6 9", "left") + kQuitYes);
  game_->settings.game_type = GameType::kThreeLevel;
  SetupEditor(*game_);
  EXPECT_EQ(game_->start_position.At(5, 10, 3), kPlayer1);
  EXPECT_EQ(game_->start_position.At(6, 9, 3), kPlayer2);
  for (int level : {1, 2}) {
    EXPECT_EQ(game_->board.At(5, 10, level), kEmpty) << level;
    EXPECT_EQ(game_->board.At(6, 9, level), kEmpty) << level;
  }
  EXPECT_TRUE(static_cast<const Board&>(game_->start_position) == game_->board);
}

// DEL on level 2 empties every cell of that level, the corners and the last row included, and
// leaves the other two levels as they were.
TEST_F(SetupFixture, DelClearsEveryCellOfTheLevelShownAndNoOther) {
  Start("wait 10\n" + ClickAt("button 5") + ClickAt("button 6") + ClickAt("button 5") + kQuitNo);
  game_->settings.game_type = GameType::kMultiLevel;
  for (int level = 1; level <= kLevels; ++level) {
    for (Place c : OddFirstOrder()) game_->board.Set({c.x, c.y, level}, kPlayer1);
  }
  SetupEditor(*game_);
  for (int level = 1; level <= kLevels; ++level) {
    for (Place c : OddFirstOrder()) {
      EXPECT_EQ(game_->board.At(c.x, c.y, level), level == 2 ? kEmpty : kPlayer1)
          << c.x << "," << c.y << " level " << level;
    }
  }
}

// Both buttons clear a cell whichever went down first and whichever is let go first; one button
// alone places its player's piece.
TEST_F(SetupFixture, BothButtonsDeleteInAnyOrderAndOneButtonPlaces) {
  const struct {
    const char* presses;  // script lines with the pointer on cell (7, 10)
    int before, after;
  } cases[] = {
      {"press left\nwait 30\npress right\nwait 50\nrelease left\nwait 100\nrelease right", kPlayer1,
       kEmpty},
      {"press left\nwait 30\npress right\nwait 50\nrelease right\nwait 100\nrelease left", kPlayer2,
       kEmpty},
      {"press right\nwait 30\npress left\nwait 50\nrelease left\nwait 100\nrelease right", kPlayer1,
       kEmpty},
      {"press right\nwait 30\npress left\nwait 50\nrelease right\nwait 100\nrelease left", kPlayer2,
       kEmpty},
      {"press both\nwait 50\nrelease both", kPlayer1, kEmpty},
      {"press right\nwait 50\nrelease right", kPlayer2, kPlayer1},
      {"press left\nwait 50\nrelease left", kPlayer1, kPlayer2},
  };
  for (const auto& c : cases) {
    Start("wait 10\nmove cell 7 10\nwait 30\n" + std::string(c.presses) + "\nwait 50\n" + kQuitNo);
    game_->board.Set({7, 10, 1}, c.before);
    SetupEditor(*game_);
    EXPECT_EQ(game_->board.At(7, 10, 1), c.after) << c.presses;
  }
}

// Runs a test body in a directory of its own, so that the files it makes meet no other test's.
class ScratchDirectory {
 public:
  ScratchDirectory() : old_(fs::current_path()) {
    dir_ = fs::temp_directory_path() / ("qv-setup-test-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::current_path(dir_);
  }
  ~ScratchDirectory() {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }

 private:
  fs::path old_, dir_;
};

TEST_F(SetupFixture, SetupFileIsEveryLevelInOddFirstOrderOnOneLine) {
  ScratchDirectory scratch;
  Start("wait 100000\n");
  game_->board.Set({1, 2, 1}, kPlayer1);    // the first odd-column cell
  game_->board.Set({2, 1, 1}, kPlayer2);    // the first even-column cell, after 8 x 9 odd ones
  game_->board.Set({15, 18, 2}, kPlayer2);  // the last odd-column cell of level 2
  game_->board.Set({14, 19, 3}, kPlayer1);  // the very last value
  EXPECT_EQ(WriteSetupFile(*game_, "T.QBS"), SetupFileWrite::kWritten);
  std::string text = ReadAll("T.QBS");
  ASSERT_EQ(text.size(), 426u * 3);
  std::string expected;
  for (int i = 0; i < 426; ++i) expected += " 0 ";
  expected[1] = '1';
  expected[72 * 3 + 1] = '2';
  expected[(142 + 71) * 3 + 1] = '2';
  expected[425 * 3 + 1] = '1';
  EXPECT_EQ(text, expected);
  EXPECT_EQ(codes_, "");
}

TEST_F(SetupFixture, SetupFileErrorsStopTheWriting) {
  ScratchDirectory scratch;
  fs::create_directory("DIR.QBS");
  // The open fails (a directory), and at a full disk the first value fails: one report each.
  Start("wait 10\nclick 300 200\nwait 100\nclick 300 200\nwait 100000\n");
  EXPECT_EQ(WriteSetupFile(*game_, "DIR.QBS"), SetupFileWrite::kNotOpened);
  EXPECT_EQ(codes_, " 75");
  EXPECT_EQ(WriteSetupFile(*game_, "/dev/full"), SetupFileWrite::kFailed);
  EXPECT_EQ(codes_, " 75 61");
}

// A board setup file tells of one fault, its first: the reading stops there, and the cells read
// before it are on the board.
TEST_F(SetupFixture, SetupFileReportsOnlyItsFirstFault) {
  ScratchDirectory scratch;
  const struct {
    const char* text;
    const char* codes;
    int second;  // the value of the second cell read, (1, 4) on level 1
  } cases[] = {
      {" 1  2 ", " 62", kPlayer2},  // ends early
      {" 1  3 ", " 13", kEmpty},    // ends early after a value that is no piece
      {" 1  2147483648  2 ", " 13", kEmpty},
      {" 1  -4294967296 ", " 13", kEmpty},
      {" 1  1e300 ", " 13", kEmpty},
      {" 1  1.5 ", " 13", kEmpty},
      {" 1  x  2 ", " 13", kEmpty},  // not a number at all
  };
  std::string script = "wait 10\n";
  for (std::size_t i = 0; i < std::size(cases) * 2; ++i) script += "click 300 200\nwait 100\n";
  Start(script + "wait 100000\n");
  for (const auto& c : cases) {
    std::ofstream("T.QBS", std::ios::binary) << c.text;
    game_->settings.layout_name = "T.QBS";
    codes_.clear();
    SetUpStart(*game_);
    EXPECT_EQ(codes_, c.codes) << '"' << c.text << '"';
    EXPECT_EQ(game_->board.At(1, 2, 1), kPlayer1) << '"' << c.text << '"';
    EXPECT_EQ(game_->board.At(1, 4, 1), c.second) << '"' << c.text << '"';
  }
}

TEST_F(SetupFixture, SetupFileNamesMatchWhateverTheCaseOfTheirLetters) {
  ScratchDirectory scratch;
  std::ofstream("mine.qbs", std::ios::binary) << " 2 ";
  Start("wait 10\nclick 300 200\nwait 100\nclick 300 200\nwait 100000\n");
  game_->settings.layout_name = "MINE.QBS";
  SetUpStart(*game_);
  EXPECT_EQ(game_->board.At(1, 2, 1), kPlayer2);
  EXPECT_EQ(codes_, " 62");  // the file's own fault: it ends after one value
  game_->settings.layout_name = "OTHER.QBS";
  SetUpStart(*game_);
  EXPECT_EQ(codes_, " 62 53");

  // Saving replaces the file there, and a new file gets its name in upper case.
  game_->board.Set({1, 2, 1}, kPlayer1);
  EXPECT_EQ(WriteSetupFile(*game_, "Mine.QBS"), SetupFileWrite::kWritten);
  EXPECT_EQ(WriteSetupFile(*game_, "new.QBS"), SetupFileWrite::kWritten);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"NEW.QBS", "mine.qbs"}));
  EXPECT_EQ(ReadAll("mine.qbs").substr(0, 3), " 1 ");
}

TEST_F(SetupFixture, ColorDefaultsAreSixBytesLowByteFirst) {
  ScratchDirectory scratch;
  std::ofstream("QUORVINT.CLR", std::ios::binary) << "abcdefgh";  // the bytes after six go
  Start("wait 100000\n");
  game_->settings.player1_color = 13;
  game_->settings.player2_color = 258;  // only a damaged file holds such a value
  game_->settings.grid_color = 15;
  EXPECT_TRUE(SaveColorDefaults(*game_));
  EXPECT_EQ(ReadAll("QUORVINT.CLR"), std::string("\x0d\x00\x02\x01\x0f\x00", 6));
  EXPECT_EQ(Beeps(), 1);
}

TEST_F(SetupFixture, ColorDefaultsThatCannotBeWrittenAreReported) {
  ScratchDirectory scratch;
  fs::create_directory(kColorFile);
  Start("wait 10\nclick 300 200\nwait 100000\n");
  EXPECT_FALSE(SaveColorDefaults(*game_));
  EXPECT_EQ(codes_, " 75");
  EXPECT_EQ(game_->settings.error_flag, kFalse);
  EXPECT_EQ(Beeps(), 2);  // the report's and the save's own
}

}  // namespace
}  // namespace qv
