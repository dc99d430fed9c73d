#pragma once
// The screens that the main menu starts. Each returns to the main menu, which redraws in full.

#include "shell/game.h"

namespace qv {

void OptionsMenu(Game& game);  // colours, time limit, wrap rule
void SetupEditor(Game& game);  // board setup editor
void GameMenu(Game& game);     // start, continue, replay
void RunDemo(Game& game);      // the computer plays both sides
void HelpMenu(Game& game);     // the help window; at 640x350 it shows nothing

}  // namespace qv
