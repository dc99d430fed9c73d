/*
 * Brings the program up, runs its top-level menu and writes the settings back on the way out.
 * StartUp chooses a graphics mode, installs the error, tick and help handlers, reads the settings,
 * draws the board and passes control to MainMenu, which loops until Quit ends the program. Game
 * carries the shared state: menu choices change its settings, and the status lines are printed
 * from them. Screens opened from the menu draw over the button bar, so the menu rebuilds it when
 * they return.
 */
#include "shell/main_menu.h"

#include <string>

#include "game/settings_file.h"
#include "help/help_menu.h"
#include "platform/platform.h"
#include "play/play.h"
#include "screen/board_screen.h"
#include "screen/buttons.h"
#include "screen/clock.h"
#include "setup/setup_editor.h"
#include "shell/options.h"

namespace qv {
namespace {

const char* const kQuestionPrefix = "Game in progress. ";

// Values count from 1, so 2 gives the second text. The list must not be empty, since the fallback
// measures its first entry.
std::string Pick(int value, std::initializer_list<const char*> texts) {
  int i = 1;
  for (const char* t : texts) {
    if (i++ == value) return t;
  }
  // A damaged settings record may hold anything; show blanks of the group's width.
  return std::string(std::string_view(*texts.begin()).size(), ' ');
}

// One step of a setting that cycles 1 -> 2 -> ... -> count -> 1.
int Cycle(int value, int count) { return value >= 1 && value < count ? value + 1 : 1; }

// Only the first string sets the yellow pen (C14) and the later ones inherit it. The clock's hands
// draw with C15, so ticks must stay off until the last label is done.
void DrawMainLabels(Game& game) {
  Platform& p = game.platform;
  const std::string y = game.LabelBase();
  p.RunDrawString("C14 BM8," + y + "U20R5F3D5G2L6R6F2D5G3L5 BR12 U20R5D20L5 BR10" +
                  "U20R5D10L5R5D10 BR5 U20R8D10L8R1F7D3 BR5 U20R4F3D14G3L4");
  p.RunDrawString("BM73," + y + "U20R10 BD10 D10L10 BU10BR5 R5 BD10BR5 U20R10D20U10L10" +
                  "BD10BR15 U20F5E5D20 BR5 R5L5U10R5L5U10R5");
  p.RunDrawString("BM137," + y + "U20F5E5D20 BR5 U20R10D20L10 BR15 U20R5F5D10G5L5" +
                  "BR15 R5L5U10R5L5U10R5");
  p.RunDrawString("BM201," + y + "U20D20R5 BR5 R5L5U10R5L5U10R5 BD20BR10" +
                  "H5U15BR10D15G5 BR10 R5L5U10R5L5U10R5 BD20BR5 R5L5U20");
  p.RunDrawString("BM265," + y + "U10R5L5U10R5 BD20BR5 R6L3U20L3R6 BD20BR5 U20R8D10L8R1F7D3" +
                  "BR5 R5U10L5U10R5 BD20BR8 U20L4R8");
  p.RunDrawString("BM329," + y + "R5U10L5U10R5 BD20BR8 U20L4R8 BD20BR3" +
                  "U20R7D10L7R7D10 BR5 U20R8D10L8R1F7D3 BR7 U20L4R8");
  p.RunDrawString("BM393," + y + "R5U10L5U10R5 BD20BR5 R5L5U10R5L5U10R5 BD20BR8" +
                  "U20L4R8 BD20BR5 U20D20R7U20D20 BR5 U20R6D10L6");
  p.RunDrawString("BM460," + y + "U20R5F5D10G5L5 BR15 U20R10D20L10 BR15 R10U10L10U10R10");
  DrawQuitLabel(game);
}

// Leaves the ticks disabled; the StatusRedraw that follows in MainMenu enables them again.
void FullRedraw(Game& game) {
  Platform& p = game.platform;
  p.HidePointer();
  p.DisableTicks();
  p.ClearTextWindow();
  for (int n = 1; n <= 10; ++n) DrawButton(game, n);
  p.HidePointer();
  DrawMainLabels(game);
}

// Clears nothing first: each text has to cover the one it replaces, which is why the setting texts
// are padded.
void StatusRedraw(Game& game) {
  Platform& p = game.platform;
  const Settings& s = game.settings;
  p.DisableTicks();
  p.HidePointer();
  p.SetTextColour(11);
  p.LocateText(s.status_row + 1, 27);
  p.PrintText(FirstMoverName(s) + " has first move.");
  p.LocateText(s.status_row + 1, 1);
  p.PrintText("Time limit :");
  if (s.time_limit == 0) {
    p.PrintText(" No limit.");
  } else {
    // The ten blanks overwrite the start of the first-mover text after a wide number: kept so.
    p.PrintNumber(s.time_limit);
    // The label fills columns 1 to 12, so a number five columns wide ends at 17 and the blanks at
    // 27, where the first-mover text begins.
    p.PrintText(std::string(10, ' '));
  }
  p.LocateText(s.status_row + 2, 1);
  p.SetTextColour(14);
  p.PrintText("Game-> ");
  p.SetTextColour(15);
  p.PrintText(GameTypeText(s.game_type));
  p.LocateText(s.status_row + 2, 33);
  p.SetTextColour(14);
  p.PrintText("Mode-> ");
  p.SetTextColour(15);
  p.PrintText(PlayerModeText(s.player_mode));
  p.LocateText(s.status_row + 2, 60);
  p.SetTextColour(14);
  p.PrintText("Level-> ");
  p.SetTextColour(15);
  p.PrintText(SkillLevelText(s.skill_level));
  p.ShowPointer();
  p.ShowPointer();
  p.EnableTicks();
}

// The window's first row is the status line, with two more lines used below it. With 43 rows of 8
// pixels, rows 37 to 39 end at pixel row 311, just above the buttons at 312.
void SetTextLayoutForMode(Game& game) {
  Platform& p = game.platform;
  bool wide = game.wide();
  p.SetTextLayout(80, wide ? 60 : 43);
  p.SetTextWindow(wide ? 50 : 37, wide ? 60 : 43);
  game.settings.status_row = wide ? 50 : 37;
}

// Text mode loses the picture, so the mode, text layout, pointer and grid are set up again in that
// order. The pieces are repainted from the board rather than from the start position, which keeps
// a game in progress.
void CommandShell(Game& game) {
  Platform& p = game.platform;
  p.DisableTicks();
  p.HidePointer();
  p.SetTextMode();
  p.ClearScreen();
  p.PrintText("Enter 'EXIT' to return to Quorvinta...", true);
  p.PrintText("", true);
  p.PrintText("Approx.");
  const long kilobytes = p.FreeMemory() / 1024;  // rounded down
  p.PrintNumber(static_cast<double>(kilobytes));
  p.PrintText("Kb Memory free.", true);
  p.RunShell();
  p.DisableTicks();
  p.SetGraphicsMode(game.settings.screen_mode);
  SetTextLayoutForMode(game);
  SetCrossPointer(game);
  RedrawGrid(game);
  RepaintPieces(game);
}

// The record is written before graphics mode is left, because a write error is still reported on
// the status line.
[[noreturn]] void Quit(Game& game) {
  Platform& p = game.platform;
  p.DisableTicks();
  WriteSettingsRecord(game);
  p.SetTextMode();
  p.ClearScreen();
  p.EndProgram();
}

// The question replaces the menu's bar and text, so a caller must ask for a full redraw whatever
// the answer.
bool Confirmed(Game& game, const std::string& question) {
  return ConfirmBox(game, kQuestionPrefix + question) != kFalse;
}

}  // namespace

// Texts within a group have equal width, here 23 characters, so a shorter choice leaves no remains
// of a longer one.
std::string GameTypeText(int v) {
  return Pick(v, {"Standard Quorvinta     ", "Multi level interactive", "3 Level Quorvinta      "});
}

std::string PlayerModeText(int v) {
  return Pick(v, {"Player/computer", "2 Player local ", "2 Player remote", "Demo mode      "});
}

std::string SkillLevelText(int v) {
  return Pick(v, {"Most pieces ", "Random move ", "Inteligent  ", "Deep thought"});
}

// All three names have eight letters, so the status text keeps its length when the first mover
// changes.
std::string FirstMoverName(const Settings& s) {
  if (s.player_mode == 4) return "Computer";
  if (s.first_mover == 0) return "Player 1";
  return s.player_mode == 1 ? "Computer" : "Player 2";
}

// Until the record has been read, the settings are not the user's, and writing them would replace
// the saved ones.
void SaveSettingsOnClose(Game& game) {
  if (!game.settings_read) return;
  // Nobody is left to click an error away: an error here is only remembered.
  game.platform.errors().SetHandler([&game](int) { game.settings.error_flag = kTrue; });
  WriteSettingsRecord(game);
}

[[noreturn]] void MainMenu(Game& game) {
  Platform& p = game.platform;
  Settings& s = game.settings;
  for (;;) {
    FullRedraw(game);
    bool full = false;
    while (!full) {
      StatusRedraw(game);
      do {
        ShowStatusHelp(game, MenuId::kMainMenu);
      } while (!ClickCounted(p));
      // ButtonHit must directly follow the ClickCounted that returned true, as that call holds the
      // function key pressed.
      switch (ButtonHit(game)) {
        case 1:
          if (!s.game_in_progress || Confirmed(game, "Change board anyway ?.")) SetupEditor(game);
          full = true;
          break;
        case 2:
          if (s.game_in_progress) {
            // Set before the question, so that a refusal, which leaves the switch at once, also
            // restores the bar.
            full = true;
            if (!Confirmed(game, "Change game type anyway ?.")) break;
          }
          s.game_type = Cycle(s.game_type, 3);
          // Between one level and three the board changes; 2 -> 3 keeps what is drawn.
          if (s.game_type != 3) {
            RedrawGrid(game);
            SetUpStart(game);
          }
          break;
        case 3:
          if (!s.game_in_progress || Confirmed(game, "Change player mode anyway ?.")) {
            s.player_mode = Cycle(s.player_mode, 4);
          }
          full = true;
          break;
        case 4:
          s.skill_level = Cycle(s.skill_level, 4);
          break;
        case 5:
          // Flips 0 to -1 and back. It relies on those two values: 1 would become -2, which still
          // counts as set.
          s.first_mover = ~s.first_mover;
          break;
        case 6:
          if (s.player_mode == 4) {
            RunDemo(game);
          } else {
            GameMenu(game);
          }
          full = true;
          break;
        case 7:
          OptionsMenu(game);
          full = true;
          break;
        case 8:
          CommandShell(game);
          full = true;
          break;
        case 9:
          if (!s.game_in_progress || ConfirmBox(game, "Game in progress. Quit anyway.")) {
            Quit(game);
          }
          // Reached only when the user declines, since Quit does not return.
          full = true;
          break;
        default:  // the clock (its help already ran) or no button
          break;
      }
    }
  }
}

[[noreturn]] void StartUp(Game& game) {
  Platform& p = game.platform;
  Settings& s = game.settings;
  bool trapped = false;
  // A failed mode change is known only through this handler, so the flag is tested after each
  // attempt and cleared before the second.
  p.errors().SetHandler([&trapped](int) { trapped = true; });
  p.SetGraphicsMode(12);
  s.screen_mode = 12;
  if (trapped) {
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
  // Installed only now because ReportError needs a graphics screen for its message and a mouse
  // button to end its wait.
  p.errors().SetHandler([&game](int code) { ReportError(game, code); });
  p.RegisterTickHandler([&game] { DrawClock(game); });
  // The help window leaves the clock stopped; every screen that can open it from the clock
  // button polls with the clock running, so it starts again as soon as the window closes.
  game.open_help = [&game] {
    HelpMenu(game);
    game.platform.EnableTicks();
  };
  p.DisableTicks();
  SetTextLayoutForMode(game);
  p.SetPointerRange(10, 10, 630, game.wide() ? 470 : 340);
  ReadColourDefaults(game);
  ReadSettingsRecord(game);
  game.settings_read = true;
  // Set after the record is read, so a stored value cannot override it.
  s.tournament_conditions = kTrue;
  SetCrossPointer(game);
  RedrawGrid(game);
  SetUpStart(game);
  // Any command-line argument skips the opening help. The ticks stay off until the board and help
  // are done.
  if (p.CommandLine().empty()) HelpMenu(game);
  p.EnableTicks();
  MainMenu(game);
}

}  // namespace qv
