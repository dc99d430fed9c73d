#pragma once
// The status-line error reporter: every file and device error of the program ends here.

#include <string>

#include "game/game.h"

namespace qv {

// The message shown for an error code ("#" and the number for a code without one).
std::string ErrorMessage(int code);
// Beeps, shows the message on the status line, waits for a press of either button and sets
// ErrorFlag; the program then goes on with the step after the one that failed.
void ReportError(Game& game, int code);

}  // namespace qv
