#include "screen/buttons.h"

#include "platform/conversions.h"

namespace qv {

void DrawButton(Game& game, int n) {
  Platform& p = game.platform;
  int x = 64 * n - 60;
  p.HidePointer();
  // The two modes differ by a pixel in where the box and the outline start.
  if (game.wide()) {
    p.FillBox(x + 1, 420, x + 60, 478, 6);
    p.OutlineBox(x, 419, x + 59, 479, 15);
  } else {
    p.FillBox(x, 312, x + 60, 348, 6);
    p.OutlineBox(x + 1, 313, x + 59, 349, 15);
  }
  // Twice, so that the pointer shows even when the caller had hidden it once more.
  p.ShowPointer();
  p.ShowPointer();
}

int ButtonHit(Game& game) {
  Platform& p = game.platform;
  auto [x, y] = p.PointerPosition();
  int button = 0;
  if (y >= (game.wide() ? 420 : 312)) {
    for (int n = 1; n <= 10; ++n) {
      if (x >= 64 * n - 60 && x <= 64 * n) button = n;
    }
  }
  int left = p.LeftHeld();
  int right = p.RightHeld();
  if (button == 10 && (left || right) && game.open_help) game.open_help();
  return button;
}

void DrawQuitLabel(Game& game) {
  game.platform.RunDrawString("BM520," + game.LabelBase() +
                              "U20R10D20L10R7H3F6H3 BR8 U20D20R10U20D20 BR5" +
                              "R10L5U20L5R10 BD20BR8 U20L5R10");
}

bool ClickCounted(Platform& platform) {
  int right = platform.RightPresses();
  int left = platform.LeftPresses();
  return right != 0 || left != 0;
}

int ConfirmBox(Game& game, const std::string& question) {
  Platform& p = game.platform;
  p.HidePointer();
  p.ClearTextWindow();
  DrawButton(game, 5);
  DrawButton(game, 6);
  DrawButton(game, 10);
  p.HidePointer();
  p.SetTextColour(15);
  p.LocateText(game.settings.status_row + 1,
               static_cast<int>(RoundHalfEven(40 - static_cast<double>(question.size()) / 2)));
  p.PrintText(question);
  p.DisableTicks();
  const std::string y = game.LabelBase();
  p.RunDrawString("C14BM265," + y + "BR10 U10H5U5D5F5E5U5 BD20BR5 R10L10U10R10L10U10R10 BD20BR5" +
                  "R10U10L10U10R10");
  p.RunDrawString("BM329," + y + "U20F20U20 BD20BR10 U20R20D20L20");
  p.EnableTicks();
  p.ShowPointer();
  p.ShowPointer();
  while (!ClickCounted(p)) {
  }
  return ButtonHit(game) == 5 ? kTrue : kFalse;
}

std::string StatusHelpText(MenuId menu, int button) {
  if (button == 10)
    return "Activate the HELP menu. In case you can't figure it out, this is a clock";
  // Rows are buttons 1..9, columns the menus in the order of MenuId; null means the default.
  static const char* const kTexts[9][5] = {
      {"Sub menu that sets up the starting positions of the pieces", "Changes player 1's color",
       "Forfeits your current move", "Start a new game",
       "Select the next internal board layout option"},
      {"Selects between the different types of games and rules", "Changes player 2's color",
       "Gets the computer to suggest a move", "Continue game in progress",
       "Select the previous internal board layout option"},
      {"Selects between 1/2 player and demo modes", "Change the playing board grid color",
       "Takes back the last move", "Load a temporarily saved game",
       "Load a customised board layout from disk"},
      {"Sets how well the computer plays the game",
       "Save the current colors as defaults on startup",
       "Start's a new game. Erases the current game from memory",
       "Replay the current game in memory", "Save customised board layout to disk"},
      {"Selects who moves first", "Enter time limit for player's move", nullptr,
       "Save the entire game history", "Select different level"},
      {"Goto game menu - Start/New/Replay/Load game", "Toggles the WRAP RULE option", nullptr,
       nullptr, "Delete all pieces on current level"},
      {"Sub menu that sets colors, who moves first and other options", nullptr, nullptr, nullptr,
       "List board setup files on disk"},
      {"Shell out to DOS", nullptr, "Saves the current condition of the game to disk", nullptr,
       nullptr},
      {"Quit Quorvinta", "Return to main menu",
       "Jump back to the main menu. Does not erase the game", "Return to main menu",
       "Return to main menu"},
  };
  int column = static_cast<int>(menu) - 1;
  if (button >= 1 && button <= 9 && column >= 0 && column < 5 && kTexts[button - 1][column]) {
    return kTexts[button - 1][column];
  }
  switch (menu) {
    case MenuId::kPlayBar:
      return "Cross pointer changing to a box indicates legal move position";
    case MenuId::kSetupMenu:
      return "Left/Right button - Place piece  |  Both buttons - Delete piece";
    default:
      return "Select one of the bottom choices with either mouse button";
  }
}

void ShowStatusHelp(Game& game, MenuId menu) {
  int button = ButtonHit(game);
  std::string line = "Help : " + StatusHelpText(menu, button) + ".";
  if (line.size() < 80) line.append(80 - line.size(), ' ');
  Platform& p = game.platform;
  p.SetTextColour(10);
  p.LocateText(game.settings.status_row, 1);
  p.PrintText(line);
}

}  // namespace qv
