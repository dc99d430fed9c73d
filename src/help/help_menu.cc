#include "shell/screens.h"

namespace qv {

// The help window comes with its own screen; until then it returns at once.
void HelpMenu(Game&) {}

}  // namespace qv
