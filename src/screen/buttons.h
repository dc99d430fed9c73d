#pragma once
// The button bar that every menu shares: drawing a button, finding the button under the
// pointer, the yes/no question and the help line on the status line.

#include <string>

#include "game/game.h"

namespace qv {

enum class MenuId { kMainMenu = 1, kOptionsMenu, kPlayBar, kGameMenu, kSetupMenu };

// Draws the empty button n (1..10), erasing its label.
void DrawButton(Game& game, int n);
// The button under the pointer, 0 for none; opens the help window while a button is held on the
// clock (button 10).
int ButtonHit(Game& game);
// The QUIT label on button 9, which every menu shows the same; it draws in the current colour.
void DrawQuitLabel(Game& game);
// Asks a yes/no question on buttons 5 and 6; kTrue only for a click on YES.
int ConfirmBox(Game& game, const std::string& question);
// Writes "Help : ... ." for the button under the pointer on the status line.
void ShowStatusHelp(Game& game, MenuId menu);
// The text of that line, without "Help : " and the full stop.
std::string StatusHelpText(MenuId menu, int button);

// One pass of the wait for a click that ends every menu's loop: true once either counter moved.
bool ClickCounted(Platform& platform);

}  // namespace qv
