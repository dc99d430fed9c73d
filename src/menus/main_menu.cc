/*
 * Brings the program up and then runs the menu from which the other screens are opened. StartUp
 * finds a graphics mode and a mouse, installs the error and tick handlers, reads the stored
 * settings, draws the board and hands over to MainMenu, which does not return. The menu turns each
 * click into a call of one handler, whose result says whether only the setting lines or the whole
 * bar must be drawn again. All handlers work on the same Game and its settings. The ways out are
 * Quit, and SaveSettingsOnClose when the window is closed; both end a remote game before writing
 * the settings record.
 */
#include "menus/main_menu.h"

#include <array>
#include <string>

#include "game/settings_file.h"
#include "help/help_menu.h"
#include "menus/options.h"
#include "platform/guards.h"
#include "platform/platform.h"
#include "play/aids.h"
#include "play/play.h"
#include "play/remote_play.h"
#include "screen/board_screen.h"
#include "screen/buttons.h"
#include "screen/clock.h"
#include "screen/error_report.h"
#include "setup/setup_editor.h"

namespace qv {
namespace {

// Ends in a blank because the question is joined straight onto it.
const char* const kQuestionPrefix = "Game in progress. ";

// Picks a text by a value counted from 1. The texts of one group must have equal width, since a
// new one is printed over the old without erasing it, and the list must not be empty because the
// fallback measures its first text.
std::string Pick(int value, std::initializer_list<const char*> texts) {
  int i = 1;
  for (const char* t : texts) {
    if (i++ == value) return t;
  }
  // A damaged settings record may hold anything; show blanks of the group's width.
  return std::string(std::string_view(*texts.begin()).size(), ' ');
}

// One step of a setting that cycles 1 -> 2 -> ... -> count -> 1.
template <class Setting>
Setting Cycle(Setting value, int count) {
  // Computed as a plain number so that a value outside the enumeration is handled too: with a
  // count of 4, 3 gives 4, while 4, 0 and 9 all give 1.
  const int v = static_cast<int>(value);
  return static_cast<Setting>(v >= 1 && v < count ? v + 1 : 1);
}

// Leaves graphics for the shell and rebuilds the screen afterwards. The guards live in the inner
// block, so they are released before the board is drawn again.
void CommandShell(Game& game) {
  Platform& p = game.platform;
  {
    // The tick handler draws the clock, which must not happen while the screen is in text mode.
    TicksDisabled ticks(p);
    PointerHidden hidden(p);
    p.SetTextMode();
    p.ClearScreen();
    p.PrintText("Enter 'EXIT' to return to Quorvinta...", true);
    p.PrintText("", true);
    p.PrintText("Approx.");
    const long kilobytes = p.FreeMemory() / 1024;  // rounded down
    p.PrintNumber(static_cast<double>(kilobytes));
    p.PrintText("Kb Memory free.", true);
    p.RunShell();
    // The graphics mode has to be back before the text layout and the pointer are set, as both
    // belong to it.
    p.SetGraphicsMode(game.settings.screen_mode);
    SetTextLayoutForMode(game);
    SetCrossPointer(game);
  }
  // The board picture went when the screen was cleared for the shell; the grid comes first, then
  // the pieces on it.
  RedrawGrid(game);
  RepaintPieces(game);
}

[[noreturn]] void Quit(Game& game) {
  Platform& p = game.platform;
  EndRemoteGame(game);
  // Stops the clock before the screen changes to text mode.
  p.DisableTicks();
  WriteSettingsRecord(game);
  p.SetTextMode();
  p.ClearScreen();
  p.EndProgram();
}

// The main menu: nine buttons that change the settings or open the other screens.
class MainMenuScreen {
 public:
  explicit MainMenuScreen(Game& game) : game_(game), p_(game.platform), s_(game.settings) {}

  // The outer loop draws the whole bar, the inner one only the setting lines. A handler that
  // returns kPoll has at most changed a setting, so the next DrawSettings is enough; another
  // result goes back to DrawBar.
  [[noreturn]] void Run() {
    for (;;) {
      DrawBar();
      Next next = Next::kPoll;
      while (next == Next::kPoll) {
        DrawSettings();
        do {
          ShowStatusHelp(game_, kBar);
        } while (!ClickCounted(p_));
        next = kBar.Click(game_, *this);
      }
    }
  }

 private:
  // Clearing the text window takes the setting lines with it, so Run must call DrawSettings
  // afterwards.
  void DrawBar() {
    PointerHidden hidden(p_);
    TicksDisabled ticks(p_);
    p_.ClearTextWindow();
    kBar.Draw(game_);
  }

  // The two lines of settings under the status line.
  void DrawSettings() {
    TicksDisabled ticks(p_);
    PointerHidden hidden(p_);
    p_.SetTextColor(11);
    p_.LocateText(s_.status_row + 1, 27);
    // Printed before the time limit, whose trailing blanks may run into it. " No limit." ends at
    // column 22 and stays clear of column 27.
    p_.PrintText(FirstMoverName(s_) + " has first move.");
    p_.LocateText(s_.status_row + 1, 1);
    p_.PrintText("Time limit :");
    if (s_.time_limit == 0) {
      p_.PrintText(" No limit.");
    } else {
      // The ten blanks overwrite the start of the first-mover text after a wide number: kept so.
      p_.PrintNumber(s_.time_limit);
      p_.PrintText(std::string(10, ' '));
    }
    // The columns depend on the padded widths: 7 + 23 characters from column 1 end at 30, 7 + 15
    // from 33 end at 54, and 8 + 12 from 60 end at 79. A longer text would run into its neighbour
    // or off the row.
    PrintSetting(2, 1, "Game-> ", GameTypeText(s_.game_type));
    PrintSetting(2, 33, "Mode-> ", PlayerModeText(s_.player_mode));
    PrintSetting(2, 60, "Level-> ", SkillLevelText(s_.skill_level));
  }

  void PrintSetting(int row, int column, const char* name, const std::string& value) {
    p_.LocateText(s_.status_row + row, column);
    p_.SetTextColor(14);
    p_.PrintText(name);
    p_.SetTextColor(15);
    p_.PrintText(value);
  }

  // The box is passed as a callback, so it opens only if AidsChangeConfirmed calls it.
  bool Confirmed(const std::string& question) {
    return AidsChangeConfirmed(
        game_, [&] { return ConfirmBox(game_, kQuestionPrefix + question) != kFalse; });
  }

  Next Setup() {
    if (!IsSet(s_.game_in_progress) || Confirmed("Change board anyway ?.")) SetupEditor(game_);
    return Next::kRedraw;
  }

  // Asks first when a game is in progress, and then returns kRedraw whatever the answer.
  Next ChangeGameType() {
    Next next = Next::kPoll;
    if (IsSet(s_.game_in_progress)) {
      next = Next::kRedraw;
      if (!Confirmed("Change game type anyway ?.")) return next;
    }
    // Changed before the test below, which therefore looks at the new type: 1 -> 2 and 3 -> 1
    // redraw the grid and set up the start, 2 -> 3 does neither.
    s_.game_type = Cycle(s_.game_type, kGameTypes);
    // Between one level and three the board changes; 2 -> 3 keeps what is drawn.
    if (s_.game_type != GameType::kThreeLevel) {
      RedrawGrid(game_);
      SetUpStart(game_);
    }
    return next;
  }

  Next ChangePlayerMode() {
    if (!IsSet(s_.game_in_progress) || Confirmed("Change player mode anyway ?.")) {
      s_.player_mode = Cycle(s_.player_mode, kPlayerModes);
      EndRemoteGame(game_);  // a game across a broker is left with its mode
    }
    return Next::kRedraw;
  }

  // Takes effect without a question, even with a game in progress.
  Next ChangeSkillLevel() {
    s_.skill_level = Cycle(s_.skill_level, kSkillLevels);
    return Next::kPoll;
  }

  // Only the flag changes here; FirstMoverName turns it into a name. In demo mode the line goes on
  // saying "Computer" although the flag has flipped.
  Next ChangeFirstMover() {
    s_.first_mover = Toggled(s_.first_mover);
    return Next::kPoll;
  }

  Next Start() {
    if (s_.player_mode == PlayerMode::kDemo) {
      RunDemo(game_);
    } else {
      GameMenu(game_);
    }
    return Next::kRedraw;
  }

  Next Options() {
    OptionsMenu(game_);
    return Next::kRedraw;
  }

  Next Shell() {
    CommandShell(game_);
    return Next::kRedraw;
  }

  // Quit does not return, so the redraw is reached only when the player declines.
  Next QuitAsked() {
    if (!IsSet(s_.game_in_progress) || ConfirmBox(game_, "Game in progress. Quit anyway.")) {
      Quit(game_);
    }
    return Next::kRedraw;
  }

  static const std::array<Button<MainMenuScreen>, 9> kButtons;
  static const ButtonBar<MainMenuScreen> kBar;

  Game& game_;
  Platform& p_;
  Settings& s_;
};

// Each entry joins a button's description to the handler its click calls. The table is defined
// ahead of kBar because objects in one source file are initialized from top to bottom and the bar
// is built from it.
const std::array<Button<MainMenuScreen>, 9> MainMenuScreen::kButtons = {{
    {{1, true, 8,
      "U20R5F3D5G2L6R6F2D5G3L5 BR12 U20R5D20L5 BR10U20R5D10L5R5D10 BR5 U20R8D10L8R1F7D3 BR5 "
      "U20R4F3D14G3L4",
      "Sub menu that sets up the starting positions of the pieces"},
     &MainMenuScreen::Setup},
    {{2, true, 73,
      "U20R10 BD10 D10L10 BU10BR5 R5 BD10BR5 U20R10D20U10L10BD10BR15 U20F5E5D20 BR5 "
      "R5L5U10R5L5U10R5",
      "Selects between the different types of games and rules"},
     &MainMenuScreen::ChangeGameType},
    {{3, true, 137, "U20F5E5D20 BR5 U20R10D20L10 BR15 U20R5F5D10G5L5BR15 R5L5U10R5L5U10R5",
      "Selects between 1/2 player and demo modes"},
     &MainMenuScreen::ChangePlayerMode},
    {{4, true, 201,
      "U20D20R5 BR5 R5L5U10R5L5U10R5 BD20BR10H5U15BR10D15G5 BR10 R5L5U10R5L5U10R5 BD20BR5 "
      "R5L5U20",
      "Sets how well the computer plays the game"},
     &MainMenuScreen::ChangeSkillLevel},
    {{5, true, 265,
      "U10R5L5U10R5 BD20BR5 R6L3U20L3R6 BD20BR5 U20R8D10L8R1F7D3BR5 R5U10L5U10R5 BD20BR8 "
      "U20L4R8",
      "Selects who moves first"},
     &MainMenuScreen::ChangeFirstMover},
    {{6, true, 329,
      "R5U10L5U10R5 BD20BR8 U20L4R8 BD20BR3U20R7D10L7R7D10 BR5 U20R8D10L8R1F7D3 BR7 U20L4R8",
      "Goto game menu - Start/New/Replay/Load game"},
     &MainMenuScreen::Start},
    {{7, true, 393,
      "R5U10L5U10R5 BD20BR5 R5L5U10R5L5U10R5 BD20BR8U20L4R8 BD20BR5 U20D20R7U20D20 BR5 U20R6D10L6",
      "Sub menu that sets colors, who moves first and other options"},
     &MainMenuScreen::Options},
    {{8, true, 460, "U20R5F5D10G5L5 BR15 U20R10D20L10 BR15 R10U10L10U10R10", "Shell out to DOS"},
     &MainMenuScreen::Shell},
    {{9, true, kQuitLabelX, kQuitLabel, "Quit Quorvinta"}, &MainMenuScreen::QuitAsked},
}};

const ButtonBar<MainMenuScreen> MainMenuScreen::kBar{MenuId::kMainMenu, kMenuHelp, kButtons};

}  // namespace

std::string GameTypeText(GameType v) {
  return Pick(static_cast<int>(v),
              {"Standard Quorvinta     ", "Multi level interactive", "3 Level Quorvinta      "});
}

std::string PlayerModeText(PlayerMode v) {
  return Pick(static_cast<int>(v),
              {"Player/computer", "2 Player local ", "2 Player remote", "Demo mode      "});
}

std::string SkillLevelText(SkillLevel v) {
  return Pick(static_cast<int>(v),
              {"Most pieces ", "Random move ", "Inteligent  ", "Deep thought"});
}

// Demo mode is tested first since the flag does not matter there. A set flag means the opponent of
// player 1, which is the computer or player 2 depending on the mode. All three names have eight
// characters, so each covers the one before.
std::string FirstMoverName(const Settings& s) {
  if (s.player_mode == PlayerMode::kDemo) return "Computer";
  if (!IsSet(s.first_mover)) return "Player 1";
  return s.player_mode == PlayerMode::kPlayerVsComputer ? "Computer" : "Player 2";
}

void SaveSettingsOnClose(Game& game) {
  EndRemoteGame(game);
  // Before StartUp has read the record, the settings in memory are not the user's, and writing
  // them would overwrite the stored ones.
  if (!game.settings_read) return;
  // Nobody is left to click an error away: an error here is only remembered.
  game.platform.errors().SetHandler([&game](int) { game.settings.error_flag = kTrue; });
  WriteSettingsRecord(game);
}

[[noreturn]] void MainMenu(Game& game) { MainMenuScreen(game).Run(); }

// The order matters: screen and mouse are tested before anything needs them, the real error
// handler is in place before files are read, and the clock starts only once the board stands.
[[noreturn]] void StartUp(Game& game) {
  Platform& p = game.platform;
  Settings& s = game.settings;
  bool trapped = false;
  // While modes are being tried, an error just sets the local flag. This handler refers to a local
  // variable and is replaced further down, before the settings are read.
  p.errors().SetHandler([&trapped](int) { trapped = true; });
  p.SetGraphicsMode(12);
  s.screen_mode = 12;
  if (trapped) {
    // Cleared so that the second test sees only a failure of mode 9, not the earlier one of mode
    // 12.
    trapped = false;
    p.SetGraphicsMode(9);
    s.screen_mode = 9;
    if (trapped) {
      p.SetTextMode();
      p.PrintText("Quorvinta requires EGA/VGA graphics.", true);
      p.EndProgram();
    }
  }
  if (p.MouseReset() == 0) {
    p.SetTextMode();
    p.PrintText("No mouse driver detected.", true);
    p.PrintText("Quorvinta requires a Microsoft compatible mouse.", true);
    p.EndProgram();
  }
  p.errors().SetHandler([&game](int code) { ReportError(game, code); });
  p.RegisterTickHandler([&game] { DrawClock(game); });
  // The help window leaves the clock stopped; every screen that can open it from the clock
  // button polls with the clock running, so it starts again as soon as the window closes.
  game.open_help = [&game] {
    HelpMenu(game);
    game.platform.EnableTicks();
  };
  p.DisableTicks();
  PrepareScreen(game);
  ReadColorDefaults(game);
  ReadSettingsRecord(game);
  ReadAidsSwitch(game);
  // From here on, closing the window writes the record.
  game.settings_read = true;
  // Set after the record is read, so it holds at every start whatever was stored.
  s.tournament_conditions = kTrue;
  SetCrossPointer(game);
  RedrawGrid(game);
  // The mouse came up with its pointer hidden; it shows from the first picture of the board on.
  p.ShowPointer();
  SetUpStart(game);
  // A copy, so the text stays unchanged while JoinRemoteGame works on the same Game.
  const std::string join = game.remote.join;
  // Called directly rather than through open_help, which would start the clock; that is left to
  // the next line.
  if (join.empty() && p.CommandLine().empty()) HelpMenu(game);
  p.EnableTicks();
  // A game joined at start-up ends in the game menu, as a game started from it does.
  if (!join.empty()) {
    JoinRemoteGame(game, join);
    GameMenu(game);
  }
  MainMenu(game);
}

}  // namespace qv
