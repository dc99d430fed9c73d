#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "help/help_menu.h"
#include "help/help_texts.h"
#include "platform/headless/headless_backend.h"
#include "screen/buttons.h"
#include "screen/clock.h"
#include "screen/error_report.h"
#include "support/headless_game.h"

namespace qv {
namespace {

TEST(HelpTextTest, EveryPageFitsTheWindow) {
  for (int topic = 2; topic <= kHelpTopics; ++topic) {
    auto page = HelpPage(topic);
    EXPECT_GE(page.size(), 1u) << topic;
    EXPECT_LE(page.size(), static_cast<size_t>(kHelpPageRows)) << topic;
    // From column 15 a line may reach column 67, the last cell inside the frame.
    for (std::string_view line : page) EXPECT_LE(line.size(), 53u) << topic << ": " << line;
  }
  EXPECT_TRUE(HelpPage(1).empty());
}

// A 640x480 screen on the headless backend, set up as start-up leaves it.
class HelpFixture : public HeadlessGameTest {
 protected:
  void Start(const std::string& script_text, int mode = 12) {
    StartGame(script_text, mode);
    platform_->errors().SetHandler([this](int code) { errors_.push_back(code); });
  }
  // Runs the help window; false when the script ran out while it was still open.
  bool RunHelp() {
    try {
      HelpMenu(*game_);
    } catch (const ProgramStop&) {
      return false;
    }
    return true;
  }
  int ColorAt(int row, int column) {
    return platform_->text().colors()[static_cast<size_t>(row - 1) * 80 + column - 1];
  }
  // The topic shown in white; 0 unless exactly one is.
  int Highlighted() {
    int found = 0;
    for (int topic = 1; topic <= kHelpTopics; ++topic) {
      int row = 2 * topic + 13;
      size_t column = Row(row).find_first_not_of(' ');
      if (column == std::string::npos) return 0;
      if (ColorAt(row, static_cast<int>(column) + 1) == 15) {
        if (found) return 0;
        found = topic;
      }
    }
    return found;
  }
  std::vector<std::uint8_t> Pixels() {
    const Framebuffer& f = platform_->framebuffer();
    return {f.pixels(), f.pixels() + static_cast<size_t>(f.width()) * f.height()};
  }
  // Steps of the highlight: each a movement of ten pixels from the centre, well after the
  // window has put the pointer there.
  static std::string Steps(int n, const char* move = "move 320 250") {
    std::string s;
    for (int i = 0; i < n; ++i) s += "wait 20\n" + std::string(move) + "\n";
    return s;
  }

  std::vector<int> errors_;
};

TEST_F(HelpFixture, MenuCentresTheTopicsHalvesToEven) {
  Start("wait 50\n");
  EXPECT_FALSE(RunHelp());
  const struct {
    int topic, column;  // the name's length in the comment
  } cases[] = {
      {1, 31},   // 18
      {2, 32},   // 17: 31.5 -> 32
      {3, 27},   // 26
      {4, 30},   // 19: 30.5 -> 30
      {5, 24},   // 32
      {6, 28},   // 25: 27.5 -> 28
      {7, 31},   // 18
      {8, 32},   // 17
      {9, 30},   // 19
      {10, 30},  // 19
      {11, 26},  // 28
  };
  for (const auto& c : cases) {
    int row = 2 * c.topic + 13;
    std::string name(HelpTopicName(c.topic));
    EXPECT_EQ(Row(row).find(name), static_cast<size_t>(c.column - 1)) << Row(row);
    EXPECT_EQ(ColorAt(row, c.column), c.topic == 1 ? 15 : 10) << c.topic;
  }
  EXPECT_EQ(Row(11).find("Quorvinta Ver 3.1  HELP MENU"), 25u);
  EXPECT_EQ(ColorAt(11, 26), 14);
  EXPECT_EQ(Row(39).find("Select option with mouse and press either button."), 16u);
  EXPECT_EQ(ColorAt(39, 17), 14);
  // The double frame in white around a black inside.
  const Framebuffer& f = platform_->framebuffer();
  for (int x : {100, 102, 538, 540}) EXPECT_EQ(f.Pixel(x, 200), 15) << x;
  for (int x : {101, 103, 537, 539}) EXPECT_EQ(f.Pixel(x, 200), 0) << x;
  for (int y : {70, 72, 318, 320}) EXPECT_EQ(f.Pixel(300, y), 15) << y;
}

TEST_F(HelpFixture, HighlightFollowsVerticalMovementOnly) {
  const struct {
    std::string moves;
    int topic;
    bool centred;  // the pointer was put back to (320, 240) after the last movement
  } cases[] = {
      {Steps(1), 2, true},
      {Steps(1, "move 320 243"), 1, false},  // three pixels are not enough
      {Steps(1, "move 320 244"), 2, true},
      {Steps(1, "move 620 240"), 1, false},  // sideways does nothing
      {Steps(1, "move 320 230"), 1, true},   // up at the top: stays, and redraws
      {Steps(3) + Steps(1, "move 320 236"), 3, true},
      {Steps(12), 11, true},                // no wrap at the bottom
      {Steps(1, "move 320 470"), 2, true},  // one step however far it went
  };
  for (const auto& c : cases) {
    Start(c.moves + "wait 20\n");
    EXPECT_FALSE(RunHelp());
    EXPECT_EQ(Highlighted(), c.topic) << c.moves;
    if (c.centred) {
      EXPECT_EQ(backend_->Pointer().x, 320) << c.moves;
      EXPECT_EQ(backend_->Pointer().y, 240) << c.moves;
    }
  }
}

TEST_F(HelpFixture, PagesShowTheirLinesOnEverySecondRow) {
  const struct {
    int topic;
    int last_row;
    const char* first;
    const char* last;
  } cases[] = {
      {2, 32, "Quorvinta is similar to the classic game of Othello",
       "even 50 peices behind a good chance of winning."},
      {3, 38, "The entire Quorvinta interface is based around the", "line just below the grid."},
      {6, 22, "The seperate level game is just 3 standard games", "for the MLI board."},
      {8, 20, "There are 4 different difficulty levels :",
       "easy to beat. Even a 'c' programmer could do it. Na."},
  };
  for (const auto& c : cases) {
    Start(Steps(c.topic - 1) + "wait 20\nclick 320 240\nwait 50\n");
    EXPECT_FALSE(RunHelp());
    EXPECT_EQ(Row(12), std::string(14, ' ') + c.first + std::string(66 - strlen(c.first), ' '));
    EXPECT_EQ(Row(c.last_row).substr(14, strlen(c.last)), c.last);
    EXPECT_EQ(ColorAt(12, 15), 10);
    EXPECT_EQ(Row(11), std::string(80, ' ')) << "the menu is cleared away";
    EXPECT_EQ(Row(15), std::string(80, ' '));
    for (int row = c.last_row + 1; row <= 39; ++row) EXPECT_EQ(Row(row), std::string(80, ' '));
  }
  // The page of topic 3 fills all fourteen rows; its twelfth line is a blank one.
  Start(Steps(2) + "wait 20\nclick 320 240\nwait 50\n");
  RunHelp();
  EXPECT_EQ(Row(34), std::string(80, ' '));
  EXPECT_NE(Row(36), std::string(80, ' '));
}

// The rings of pixels around the window's edge, from one outside it to the first one inside the
// inner frame: black, white, black, white, black. Text printed past the cells inside the frame,
// or a clear of too wide a viewport, shows in them.
std::string FrameFaults(const Framebuffer& f, int top, int bottom) {
  std::string faults;
  for (int k = -1; k <= 3; ++k) {
    const int expected = (k == 0 || k == 2) ? 15 : 0;
    auto check = [&](int x, int y) {
      if (f.Pixel(x, y) != expected)
        faults += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
    };
    for (int x = 100 + k; x <= 540 - k; ++x) {
      check(x, top + k);
      check(x, bottom - k);
    }
    for (int y = top + k; y <= bottom - k; ++y) {
      check(100 + k, y);
      check(540 - k, y);
    }
  }
  return faults.substr(0, 200);
}

// Every page, in both screen modes, shows its own lines and nothing else, in green on every
// second row from the window's second, and the double frame stays whole around it.
TEST_F(HelpFixture, EveryPageShowsExactlyItsLinesInsideAWholeFrame) {
  const struct {
    int topic;
    size_t lines;
    const char* first;
    const char* last;
  } pages[] = {
      {2, 11, "Quorvinta is similar to the classic game of Othello",
       "even 50 peices behind a good chance of winning."},
      {3, 14, "The entire Quorvinta interface is based around the", "line just below the grid."},
      {4, 8, "Standard single layer Quorvinta is played similar",
       "the board is full or no one can make a legal move."},
      {5, 8, "Multi Level Interactive (MLI) Quorvinta is played on", "directions of movement."},
      {6, 6, "The seperate level game is just 3 standard games", "for the MLI board."},
      {7, 12, "BOARD in the main menu edits the starting position.", "of every new game."},
      {8, 5, "There are 4 different difficulty levels :",
       "easy to beat. Even a 'c' programmer could do it. Na."},
      {9, 13, "AGAIN in the game menu replays the game in memory",
       "the SAVE of the play bar wrote to SAVEGAME.QRV."},
      {10, 12, "Quorvinta  Version 3.1", "Written by the Quorvinta developers."},
      {11, 7, "This program comes with no warranty of any kind.",
       "Use it at your own risk, and have fun."},
  };
  for (int mode : {12, 9}) {
    const int shift = mode == 9 ? -8 : 0;
    const int top = 70 + 8 * shift, bottom = 320 + 8 * shift;
    Start("wait 50\n", mode);
    EXPECT_FALSE(RunHelp());
    EXPECT_EQ(FrameFaults(platform_->framebuffer(), top, bottom), "") << "the menu, " << mode;
    for (const auto& c : pages) {
      // The click at the window's centre, where each step puts the pointer back.
      Start(Steps(c.topic - 1) + "wait 20\nclick 320 " + std::to_string(240 + 8 * shift) +
                "\nwait 50\n",
            mode);
      EXPECT_FALSE(RunHelp());
      const auto page = HelpPage(c.topic);
      ASSERT_EQ(page.size(), c.lines) << c.topic;
      EXPECT_EQ(page.front(), c.first);
      EXPECT_EQ(page.back(), c.last);
      for (int row = 1; row <= 49; ++row) {
        const size_t line = static_cast<size_t>(row - 12 - shift) / 2;
        std::string expected(80, ' ');
        if (row >= 12 + shift && (row - shift) % 2 == 0 && line < page.size()) {
          expected.replace(14, page[line].size(), page[line]);
          EXPECT_EQ(ColorAt(row, 15), 10) << c.topic << " row " << row;
        }
        EXPECT_EQ(Row(row), expected) << "topic " << c.topic << ", mode " << mode;
      }
      EXPECT_EQ(FrameFaults(platform_->framebuffer(), top, bottom), "")
          << "topic " << c.topic << ", mode " << mode;
    }
  }
}

TEST(HelpTextTest, EveryTopicHasAPageOfItsOwn) {
  for (int topic = 2; topic <= kHelpTopics; ++topic) {
    for (int other = topic + 1; other <= kHelpTopics; ++other) {
      EXPECT_NE(HelpPage(topic).front(), HelpPage(other).front()) << topic << " " << other;
    }
  }
  EXPECT_EQ(HelpPage(7).front(), "BOARD in the main menu edits the starting position.");
  EXPECT_EQ(HelpPage(9).front(), "AGAIN in the game menu replays the game in memory");
}

TEST_F(HelpFixture, TheClickOnAPageReturnsToTheSameTopic) {
  Start(Steps(4) + "wait 20\nclick 320 240\nwait 50\nclick 400 100\nwait 50\n");
  EXPECT_FALSE(RunHelp());
  EXPECT_EQ(Highlighted(), 5);
  EXPECT_EQ(backend_->Pointer().x, 320);
  EXPECT_EQ(backend_->Pointer().y, 240);
  // Nothing of the page is left over between the menu's rows.
  for (int row = 12; row <= 38; row += 2) EXPECT_EQ(Row(row), std::string(80, ' ')) << row;
}

TEST_F(HelpFixture, LeavingPutsBackScreenTextCursorAndColor) {
  const struct {
    const char* name;
    std::string visit;  // what happens in the window before topic 1 is chosen
    bool full_status_line;
  } cases[] = {
      {"at once", "", false},
      {"after a page",
       Steps(2) + "wait 20\nclick 320 240\nwait 50\nclick 320 240\nwait 50\n" +
           Steps(2, "move 320 200"),
       false},
      // The status help leaves the cursor past column 80, waiting to wrap.
      {"after a full line", Steps(1) + Steps(1, "move 320 200"), true},
  };
  for (const auto& c : cases) {
    Start(c.visit + "wait 20\nwait 2500\nclick 320 240\nwait 100000\n");
    Platform& p = *platform_;
    // A busy screen under the window: stripes, and text in the rows the window prints on.
    for (int x = 0; x < 640; x += 7) p.FillBox(x, 0, x + 3, 479, x % 16);
    p.SetTextWindow(1, 60);
    p.SetTextColor(13);
    for (int row = 10; row <= 40; row += 3) {
      p.LocateText(row, 3);
      p.PrintText("under the window under the window under the window under the window");
    }
    p.SetTextWindow(50, 60);
    p.SetTextColor(12);
    if (c.full_status_line) {
      p.LocateText(50, 1);
      p.PrintText(std::string(79, '-') + "|");
      p.FillBox(636, 395, 637, 396, 9);  // and a little drawing over its last cell
    } else {
      p.LocateText(55, 7);
    }
    p.SetTextColor(11);
    p.RegisterTickHandler([this] { DrawClock(*game_); });
    p.EnableTicks();
    const auto pixels = Pixels();
    const auto chars = p.text().chars();
    const auto colors = p.text().colors();
    const int row = p.CursorRow(), column = p.CursorColumn();
    ASSERT_EQ(p.pointer_visibility(), 0);

    EXPECT_TRUE(RunHelp()) << c.name;
    EXPECT_GE(backend_->NowMs(), 2500) << c.name;
    EXPECT_TRUE(Pixels() == pixels) << c.name;
    EXPECT_TRUE(p.text().chars() == chars) << c.name;
    EXPECT_TRUE(p.text().colors() == colors) << c.name;
    EXPECT_EQ(p.CursorRow(), row) << c.name;
    EXPECT_EQ(p.CursorColumn(), column) << c.name;
    EXPECT_EQ(p.text().text_color(), 11) << c.name;
    EXPECT_EQ(p.text().window_first(), 50) << c.name;
    EXPECT_EQ(p.text().window_last(), 60) << c.name;
    // Given back as the caller had it.
    EXPECT_EQ(p.pointer_visibility(), 0) << c.name;
    EXPECT_TRUE(errors_.empty()) << c.name;
    // The clock stood still while the window was open, and the ticks missed are lost.
    EXPECT_EQ(game_->settings.tick_count, 0) << c.name;
    p.EnableTicks();
    EXPECT_EQ(game_->settings.tick_count, 0) << c.name;
    // Text goes on where it would have gone.
    p.PrintText("*");
    EXPECT_EQ(p.text().CharAt(c.full_status_line ? 51 : 55, c.full_status_line ? 1 : column), '*')
        << c.name;
  }
}

TEST_F(HelpFixture, ThePressOnTheClockDoesNotCloseTheWindow) {
  // The press is counted before the held button opens the window; it must not choose topic 1.
  Start("move 610 450\npress left\nwait 100\nrelease left\nwait 400\nclick 320 240\nwait 100000\n");
  game_->open_help = [this] { HelpMenu(*game_); };
  EXPECT_EQ(ButtonHit(*game_), 10);
  EXPECT_GE(backend_->NowMs(), 500);
  EXPECT_EQ(Row(15), std::string(80, ' ')) << "closed again";
}

// At 640x350 the window stands eight rows higher, above the button bar; a page and the way out
// work as at 640x480, and the screen beneath comes back whole.
TEST_F(HelpFixture, At640x350TheWindowStandsAboveTheBar) {
  const std::string to_page = Steps(1) + "wait 20\nclick 320 176\nwait 50\n";
  Start(to_page, 9);
  EXPECT_FALSE(RunHelp());
  EXPECT_EQ(Row(4).substr(14, 20), "Quorvinta is similar");
  EXPECT_EQ(Row(3), std::string(80, ' ')) << "the menu is cleared away";

  Start(to_page + "click 320 176\nwait 50\n" + Steps(1, "move 320 140") +
            "wait 20\nclick 320 176\nwait 100000\n",
        9);
  Platform& p = *platform_;
  for (int x = 0; x < 640; x += 7) p.FillBox(x, 0, x + 3, 349, x % 16);
  p.SetTextWindow(1, 43);
  p.SetTextColor(13);
  for (int row = 1; row <= 43; row += 3) {
    p.LocateText(row, 3);
    p.PrintText("under the window under the window under the window under the window");
  }
  p.SetTextWindow(37, 43);
  p.LocateText(40, 9);
  const auto pixels = Pixels();
  const auto chars = p.text().chars();
  const auto colors = p.text().colors();
  EXPECT_TRUE(RunHelp());
  EXPECT_GE(backend_->NowMs(), 200);
  EXPECT_TRUE(Pixels() == pixels);
  EXPECT_TRUE(p.text().chars() == chars);
  EXPECT_TRUE(p.text().colors() == colors);
  EXPECT_EQ(p.CursorRow(), 40);
  EXPECT_EQ(p.CursorColumn(), 9);
  EXPECT_EQ(p.text().window_first(), 37);
}

}  // namespace
}  // namespace qv
