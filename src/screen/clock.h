#pragma once
// The clock in button 10, drawn once a second, and the status-line error reporter.

#include <string>

#include "game/game.h"

namespace qv {

// The clock event's handler: the hands from the time of day, then TickCount + 1.
void DrawClock(Game& game);
// The message shown for an error code ("#" and the number for a code without one).
std::string ErrorMessage(int code);
// Beeps, shows the message on the status line, waits for a press of either button and sets
// ErrorFlag; the program then goes on with the step after the one that failed.
void ReportError(Game& game, int code);

}  // namespace qv
