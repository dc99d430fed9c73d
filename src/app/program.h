#pragma once
// The program that a backend runs: it returns only by throwing ProgramStop.

#include "platform/platform.h"

namespace qv {

// Runs the game on `platform`. When the user closes the window (a stop that the program did not
// ask for) and `save_on_close` is set, the settings are kept as QUIT keeps them. `strong_ms`
// above 0 makes "Deep thought" search that many milliseconds a move (Game::strong_ms).
[[noreturn]] void RunProgram(Platform& platform, bool save_on_close, int strong_ms = 0);

}  // namespace qv
