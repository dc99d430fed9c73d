#include "shell/screens.h"

namespace qv {

// The options menu comes with its own screen; until then SETUP returns at once.
void OptionsMenu(Game&) {}

}  // namespace qv
