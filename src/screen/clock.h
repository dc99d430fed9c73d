#pragma once
// The clock in button 10, drawn once a second.

#include <string>

#include "game/game.h"

namespace qv {

// The clock event's handler: the hands from the time of day, then TickCount + 1.
void DrawClock(Game& game);

}  // namespace qv
