#pragma once
// The help window: a framed menu of topics worked with the mouse alone, and a page of text
// behind each topic.

#include "game/game.h"

namespace qv {

// Opens the window over the screen and gives the screen back as it was when it closes.
void HelpMenu(Game& game);

}  // namespace qv
