#include "shell/screens.h"

namespace qv {

// The board setup editor comes with its own screen; until then BOARD returns at once.
void SetupEditor(Game&) {}

}  // namespace qv
