#include "shell/screens.h"

namespace qv {

// The game menu and demo mode come with play; until then START returns at once.
void GameMenu(Game&) {}
void RunDemo(Game&) {}

}  // namespace qv
