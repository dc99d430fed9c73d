/*
 * Checks the 24-byte settings record, the button bar, the main menu with its questions, the error
 * line and the clock. The record tests convert between Settings and bytes with no screen at all.
 * The screen tests start a game on the headless backend from a script of timed pointer and key
 * events, call the code under test, then read back text rows, pixels and the log. A menu that
 * would otherwise go on polling ends with ProgramStop when its script runs out, and the tests then
 * look at the screen as it stood.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <sstream>
#include <string>

#include "game/settings_file.h"
#include "menus/main_menu.h"
#include "platform/conversions.h"
#include "platform/headless/headless_backend.h"
#include "screen/buttons.h"
#include "screen/clock.h"
#include "screen/error_report.h"
#include "support/headless_game.h"

namespace qv {
namespace {

// The numbers are 16-bit words, low byte first: game type at offset 0, player mode at 2, skill
// level at 4, first mover at 6, time limit at 8 and wrap rule at 22, with the 12 name bytes at 10
// to 21 between them. So 300 is stored as 0x2C 0x01, and kTrue, which is -1, as 0xFF 0xFF.
TEST(SettingsRecordTest, LayoutOfTheTwentyFourBytes) {
  Settings s;
  s.game_type = GameType::kMultiLevel;
  s.player_mode = PlayerMode::kDemo;
  s.skill_level = SkillLevel::kIntelligent;
  s.first_mover = kTrue;
  s.time_limit = 300;
  s.layout_name = "MYBOARDS.QBS.EXTRA";  // cut after 12
  s.wrap_rule = kTrue;
  SettingsRecord r = MakeSettingsRecord(s);
  const SettingsRecord expected = {2,    0,    4,   0,   3,   0,   0xFF, 0xFF,
                                   0x2C, 0x01, 'M', 'Y', 'B', 'O', 'A',  'R',
                                   'D',  'S',  '.', 'Q', 'B', 'S', 0xFF, 0xFF};
  EXPECT_EQ(r, expected);
  // A name shorter than 12 is padded with blanks, which reading has to take off again without
  // touching the leading one.
  s.layout_name = " 2";
  r = MakeSettingsRecord(s);
  EXPECT_EQ(std::string(r.begin() + 10, r.begin() + 22), " 2          ");
  Settings back;
  ApplySettingsRecord(r, back);
  EXPECT_EQ(back.layout_name, " 2");  // only trailing blanks go
  EXPECT_EQ(back.time_limit, 300);
  EXPECT_EQ(back.first_mover, kTrue);
}

TEST(SettingsRecordTest, ZerosGiveTheDefaults) {
  // The game type and the name start away from their defaults, to show that zeros overwrite a
  // setting and do not merely leave it alone.
  Settings s;
  s.game_type = GameType::kThreeLevel;
  s.layout_name = "X";
  ApplySettingsRecord(SettingsRecord{}, s);
  EXPECT_EQ(s.game_type, GameType::kStandard);
  EXPECT_EQ(s.player_mode, PlayerMode::kPlayerVsComputer);
  EXPECT_EQ(s.skill_level, SkillLevel::kMostPieces);
  EXPECT_EQ(s.first_mover, 0);
  EXPECT_EQ(s.time_limit, 0);
  EXPECT_EQ(s.layout_name, "1");
  EXPECT_EQ(s.wrap_rule, 0);
}

// A damaged record must not leave a setting that the menus cannot show or step back from.
TEST(SettingsRecordTest, ValuesOutOfRangeCountAsTheirDefaults) {
  // Stores a value low byte first; a negative one goes in as two's complement, so -2 becomes 0xFE
  // 0xFF.
  const auto word = [](SettingsRecord& r, int offset, int value) {
    r[offset] = static_cast<std::uint8_t>(value & 0xFF);
    r[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
  };
  // What a setting is taken as shows in the record written back from it.
  const struct {
    // Game types above 3 and player modes above 4 fall back to 1, while 3 and 4 themselves are
    // kept. A first mover other than zero becomes kTrue, and a negative time limit becomes 0.
    int offset, stored, taken;
  } cases[] = {
      {0, 4, 1},      {0, -1, 1}, {0, 3, 3},         {2, 5, 1},     {2, -7, 1},
      {2, 4, 4},      {4, 9, 1},  {4, 4, 4},         {6, 1, kTrue}, {6, 5, kTrue},
      {6, -2, kTrue}, {8, -3, 0}, {8, 32767, 32767},
  };
  for (const auto& c : cases) {
    SettingsRecord record{};
    word(record, c.offset, c.stored);
    Settings s;
    ApplySettingsRecord(record, s);
    const SettingsRecord back = MakeSettingsRecord(s);
    // The shift binds tighter than the OR, and the cast brings the sign back: 0xFF 0xFF is 65535
    // as an int and -1 as int16_t.
    const int taken = static_cast<std::int16_t>(back[c.offset] | back[c.offset + 1] << 8);
    EXPECT_EQ(taken, c.taken) << "offset " << c.offset << " holding " << c.stored;
  }
}

TEST(SettingsRecordTest, NameEndsAtItsFirstNulByte) {
  const struct {
    // A std::string with an explicit length can carry a NUL in its middle; built from the bare
    // literal it would end there, and the bytes after it would never reach the record.
    std::string bytes;  // from offset 10; the rest of the record is zero
    const char* name;
  } cases[] = {
      {"1", "1"},                        // a record cut off after the name's first byte
      {"MINE.QBS", "MINE.QBS"},          // cut off after the name
      {std::string("AB\0CD", 5), "AB"},  // nothing after the NUL counts
      {std::string("  \0", 3), "1"},     // blanks only
      {std::string("\0X", 2), "1"},
  };
  for (const auto& c : cases) {
    SettingsRecord record{};
    std::copy(c.bytes.begin(), c.bytes.end(), record.begin() + 10);
    Settings s;
    ApplySettingsRecord(record, s);
    EXPECT_EQ(s.layout_name, c.name);
  }
}

// A bar of two buttons: one drawn with an action, one left out with only its help.
struct TwoButtons {
  // Returns something other than kPoll, so that the polling loop in the screen test ends on this
  // click.
  Next Act() {
    ++clicks;
    return Next::kLeave;
  }
  int clicks = 0;
};
// Button 4 has neither a face nor an action, so its nullptr must not be called when its area is
// clicked.
constexpr std::array<Button<TwoButtons>, 2> kTwoButtons = {{
    {{3, true, 137, "U20", "Does the thing"}, &TwoButtons::Act},
    {{4, false, 0, {}, "Not drawn, still explained"}, nullptr},
}};
constexpr ButtonBar<TwoButtons> kTwoButtonBar{MenuId::kGameMenu, "The default", kTwoButtons};

TEST(ButtonBarTest, HelpByButton) {
  EXPECT_EQ(kTwoButtonBar.Help(3), "Does the thing");
  EXPECT_EQ(kTwoButtonBar.Help(4), "Not drawn, still explained");
  // Numbers without an entry get the bar's default line. The clock, button 10, has no entry either
  // but brings its own text.
  EXPECT_EQ(kTwoButtonBar.Help(5), "The default");
  EXPECT_EQ(kTwoButtonBar.Help(0), "The default");
  // The clock's line is the longest: exactly 80 characters with its frame.
  EXPECT_EQ(kTwoButtonBar.Help(10), kClockHelp);
  // "Help : " takes 7 characters and the full stop 1, which leaves 72 for kClockHelp; a longer
  // text would not fit the 80 columns.
  EXPECT_EQ(("Help : " + std::string(kClockHelp) + ".").size(), 80u);
}

class ButtonBarScreenTest : public HeadlessGameTest {};

TEST_F(ButtonBarScreenTest, DrawsItsBoxesAndRunsTheActionClicked) {
  for (int mode : {12, 9}) {
    // The bar stands at a different height in each mode: 12 is 640x480 and 9 is 640x350.
    const int y = mode == 12 ? 450 : 330;
    // The first click, at x = 240, lands on button 4 and the second, at 170, on button 3. The
    // order matters: the other way round the loop would end before button 4 was tried.
    StartGame("wait 100\nclick 240 " + std::to_string(y) + "\nwait 100\nclick 170 " +
                  std::to_string(y) + "\nwait 1000\n",
              mode);
    const Framebuffer& fb = platform_->framebuffer();
    kTwoButtonBar.Draw(*game_);
    // The sample points lie inside the faces, x = 162 for button 3 and 226 for button 4, away from
    // their edges.
    EXPECT_EQ(fb.Pixel(64 * 3 - 30, y - 5), 6) << "button 3's face";
    EXPECT_EQ(fb.Pixel(64 * 4 - 30, y - 5), 0) << "button 4 is not drawn";
    EXPECT_EQ(fb.Pixel(64 * 10 - 55, y + 10), 6) << "the clock's face";
    TwoButtons screen;
    Next next = Next::kPoll;
    // A click without an action has to give kPoll, which sends the loop back for the next one;
    // anything else would end it with clicks still 0.
    while (next == Next::kPoll) {
      while (!ClickCounted(*platform_)) {
      }
      next = kTwoButtonBar.Click(*game_, screen);
    }
    EXPECT_EQ(screen.clicks, 1) << "the click on button 4 did nothing";
    EXPECT_EQ(next, Next::kLeave);
  }
}

TEST(ErrorMessageTest, KnownAndUnknownCodes) {
  EXPECT_EQ(ErrorMessage(53), "File not found");
  EXPECT_EQ(ErrorMessage(64), "Bad file name");
  EXPECT_EQ(ErrorMessage(75), "Path/File access error");
  // A code without a text is shown by its number.
  EXPECT_EQ(ErrorMessage(62), "# 62");
}

TEST(MainMenuTextTest, FirstMoverNames) {
  Settings s;
  // A first mover of 0 is player 1 and -1 is the other side, except in mode 4, the demo, where the
  // computer plays both.
  const struct {
    int mode, first;
    const char* name;
  } cases[] = {{1, 0, "Player 1"},  {1, -1, "Computer"}, {2, 0, "Player 1"},
               {3, -1, "Player 2"}, {4, 0, "Computer"},  {4, -1, "Computer"}};
  for (const auto& c : cases) {
    s.player_mode = static_cast<PlayerMode>(c.mode);
    s.first_mover = c.first;
    EXPECT_EQ(FirstMoverName(s), c.name) << c.mode << " " << c.first;
  }
  EXPECT_EQ(GameTypeText(static_cast<GameType>(9)),
            std::string(23, ' '));  // a damaged record shows nothing
}

class MenusFixture : public HeadlessGameTest {
 protected:
  void Start(const std::string& script_text, int mode = 12) { StartGame(script_text, mode); }
};

TEST_F(MenusFixture, ButtonHitAreasAndGaps) {
  Start("wait 100000\n");
  // Button n reaches from x = 64n - 60 to 64n: 64 is the last column of button 1, 65 and 66 fall
  // in the gap, and 68 belongs to button 2. For button 10 that gives 580 to 640. The top edge is y
  // = 420, so 419 already misses.
  const struct {
    int x, y, button;
  } cases[] = {{66, 450, 0},  {65, 450, 0}, {64, 450, 1},   {68, 450, 2},  {300, 419, 0},
               {300, 420, 5}, {10, 470, 1}, {630, 470, 10}, {577, 450, 0}, {580, 450, 10}};
  for (const auto& c : cases) {
    // The pointer is set on the backend directly, so one idle script serves for all the cases.
    backend_->Pointer().x = c.x;
    backend_->Pointer().y = c.y;
    EXPECT_EQ(ButtonHit(*game_), c.button) << c.x << "," << c.y;
  }
}

TEST_F(MenusFixture, HeldButtonOnTheClockOpensHelp) {
  // No release follows the press, so the button is still down when ButtonHit looks.
  Start("move 610 450\npress right\nwait 100000\n");
  int opened = 0;
  game_->open_help = [&] { ++opened; };
  EXPECT_EQ(ButtonHit(*game_), 10);
  EXPECT_EQ(opened, 1);
  // With the button up the clock is still reported as 10, but help is not opened again.
  backend_->Pointer().right_down = false;
  EXPECT_EQ(ButtonHit(*game_), 10);
  EXPECT_EQ(opened, 1);
}

TEST_F(MenusFixture, ConfirmBoxCentresAndOnlyYesCounts) {
  // The column is 40 less half the length, halves going to the even number: 30 characters give 25,
  // and 27 give 26.5 and so 26. YES is button 5, x = 260 to 320, and NO is button 6, 324 to 384; a
  // click anywhere else counts as NO.
  const struct {
    const char* question;
    int column;
    const char* click;
    int answer;
  } cases[] = {
      {"Game in progress. Quit anyway.", 25, "click 290 450 right", kTrue},  // 30 characters
      {"Game in progress. Change me", 26, "click 350 450", kFalse},          // 27: 26.5 -> 26
      {"Game in progress. Quit anyway.", 25, "click 300 200", kFalse},       // on the board
  };
  for (const auto& c : cases) {
    Start(std::string("wait 10\n") + c.click + "\nwait 100000\n");
    EXPECT_EQ(ConfirmBox(*game_, c.question), c.answer) << c.question;
    std::string row = Row(51);
    // Screen columns count from 1 and string positions from 0.
    EXPECT_EQ(row.find(c.question), static_cast<size_t>(c.column - 1)) << row;
  }
}

// With a game in progress SETUP, GAME, MODE and QUIT of the main menu ask first, each with its
// own question; only YES goes on.
TEST_F(MenusFixture, MainMenuAsksBeforeChangingAGameInProgress) {
  const auto click = [](int button) {
    return "move button " + std::to_string(button) + "\nwait 30\nclick button " +
           std::to_string(button) + "\nwait 100\n";
  };
  const auto run_menu = [this](const std::string& script) {
    Start("wait 50\n" + script);
    // Has to be set before MainMenu runs, since the questions depend on it.
    game_->settings.game_in_progress = kTrue;
    // MainMenu does not return here; the script runs out first, and what the last click left stays
    // on the screen for the checks.
    EXPECT_THROW(MainMenu(*game_), ProgramStop);
  };
  const struct {
    int button;
    std::string question;
  } cases[] = {{1, "Game in progress. Change board anyway ?."},
               {2, "Game in progress. Change game type anyway ?."},
               {3, "Game in progress. Change player mode anyway ?."},
               {9, "Game in progress. Quit anyway."}};
  for (const auto& c : cases) {
    run_menu(click(c.button));
    // Dividing by 2.0 keeps the half for RoundHalfEven. The board question has 40 characters, so
    // it starts at column 20, which is position 19 in the string.
    const size_t column = static_cast<size_t>(RoundHalfEven(40 - c.question.size() / 2.0)) - 1;
    // The whole row is compared, so text left over on either side of the question would show.
    EXPECT_EQ(Row(51), std::string(column, ' ') + c.question +
                           std::string(80 - column - c.question.size(), ' '));
  }
  // YES opens the setup editor (its level line) and steps the mode, and the game stays in
  // progress; NO does neither.
  for (int answer : {5, 6}) {
    run_menu(click(1) + click(answer));
    EXPECT_EQ(Row(52).find("Level = 1") != std::string::npos, answer == 5) << Row(52);
    // A run of its own, because YES in the run before leaves the setup editor open instead of the
    // main menu.
    run_menu(click(3) + click(answer));
    EXPECT_EQ(game_->settings.player_mode,
              answer == 5 ? PlayerMode::kTwoPlayerLocal : PlayerMode::kPlayerVsComputer);
    EXPECT_EQ(game_->settings.game_in_progress, kTrue);
  }
}

TEST_F(MenusFixture, ErrorReportWaitsForAPressAndSetsTheFlag) {
  // The long wait after the click leaves ReportError time to return; without the click it would
  // end in ProgramStop instead.
  Start("wait 500\nclick 300 200\nwait 100000\n");
  platform_->SetTextColor(11);
  ReportError(*game_, 53);
  EXPECT_GE(backend_->NowMs(), 500);
  EXPECT_EQ(game_->settings.error_flag, kTrue);
  std::string expected = "ERROR - File not found.   Press either button to continue.";
  EXPECT_EQ(Row(50), expected + std::string(80 - expected.size(), ' '));
  // Cell 49 * 80 is the first one of row 50, where the message begins.
  EXPECT_EQ(platform_->text().colors()[49 * 80], 11);  // the color is left as it was
  EXPECT_NE(log_.str().find(" beep"), std::string::npos);
}

// The set of white pixels of the clock's hands and circle inside button 10.
int WhiteAt(const Platform& p, int x, int y) {
  // The cast is there only to call framebuffer() on a const Platform; the pixel is read, not
  // changed.
  return const_cast<Platform&>(p).framebuffer().Pixel(x, y) == 15;
}

TEST_F(MenusFixture, ClockHandsAtMidnightPointUp) {
  Start("time 00:00:00\nwait 100000\n");
  DrawClock(*game_);
  // All three hands lie on one line up from the centre at (610, 450). The longest, 29 pixels, ends
  // at y = 421.
  for (int y = 421; y <= 445; ++y) EXPECT_TRUE(WhiteAt(*platform_, 610, y)) << y;
  EXPECT_FALSE(WhiteAt(*platform_, 600, 440));
  EXPECT_FALSE(WhiteAt(*platform_, 610, 465));
  // Drawing the clock once also counts one tick.
  EXPECT_EQ(game_->settings.tick_count, 1);
}

TEST_F(MenusFixture, ClockHandsAtQuarterToTwo) {
  // The hour hand moves on with the minutes: 13:45 is 1.75 hours past twelve, and at 30 degrees an
  // hour that is 52.5. From the centre (610, 450) its tip comes to about (622, 441).
  Start("time 13:45:30\nwait 100000\n");
  DrawClock(*game_);
  // Seconds straight down (29), minutes to the left (23), hours towards two o'clock (15).
  for (int y = 456; y <= 478; ++y) EXPECT_TRUE(WhiteAt(*platform_, 610, y)) << y;
  for (int x = 587; x <= 604; ++x) EXPECT_TRUE(WhiteAt(*platform_, x, 450)) << x;
  // The place where a hand stood at midnight, so a hand that ignores the time is caught.
  EXPECT_FALSE(WhiteAt(*platform_, 610, 430));
  // -52 degrees: 15 * sin 52 = 11.8 right, 15 * cos 52 = 9.2 up.
  EXPECT_TRUE(WhiteAt(*platform_, 622, 441));
  EXPECT_FALSE(WhiteAt(*platform_, 620, 460));
}

TEST_F(MenusFixture, ClockAt640x350UsesItsOwnGeometry) {
  Start("time 00:00:00\nwait 100000\n", 9);
  DrawClock(*game_);
  // The hand must reach y = 314 but not 312, far less than the 29 pixels it has at 640x480.
  for (int y = 314; y <= 326; ++y) EXPECT_TRUE(WhiteAt(*platform_, 610, y)) << y;
  EXPECT_FALSE(WhiteAt(*platform_, 610, 312));
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST_F(MenusFixture, CommandShellReturnsToTheMenuWithTheBoardRepainted) {
  // The whole program: DOS, then "exit" typed into the shell, then back in the main menu.
  Script script;
  std::string error;
  // Stops the test on a bad script, before the half-filled result is moved into the backend.
  ASSERT_TRUE(
      ParseScript("args x\nwait 200\nclick 482 450\nwait 50\ntype exit\nkey Enter\n"
                  "wait 3000\n",
                  script, error));
  // Built by hand because StartUp is to run from the very beginning. The order is fixed: the
  // platform takes the backend and the game takes the platform, so each must exist before the
  // next.
  backend_ = std::make_unique<HeadlessBackend>(std::move(script), log_);
  platform_ = std::make_unique<Platform>(*backend_);
  game_ = std::make_unique<Game>(*platform_);
  // Set before StartUp so that the shell does not depend on the machine's own setting; the 1
  // replaces a value already there.
  setenv("SHELL", "/bin/sh", 1);
  EXPECT_THROW(StartUp(*game_), ProgramStop);
  EXPECT_NE(log_.str().find(" text Enter 'EXIT' to return to Quorvinta...\n"), std::string::npos);
  // The figure between these two pieces of text is left unchecked, as free memory differs from run
  // to run.
  EXPECT_NE(log_.str().find(" text Approx. "), std::string::npos);
  EXPECT_NE(log_.str().find("Kb Memory free.\n"), std::string::npos);
  // The graphics mode has to be set again after the shell, or the board could not be drawn.
  EXPECT_EQ(platform_->screen_mode(), 12);
  EXPECT_EQ(Row(51).substr(0, 22), "Time limit : No limit.");
  // The pieces of the start position are back: cell (7, 10) is player 1's.
  EXPECT_EQ(platform_->framebuffer().Pixel(24 + 38 * 6 + 3, 4 + 19 * 10), 10);
}

}  // namespace
}  // namespace qv
