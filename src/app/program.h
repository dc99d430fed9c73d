#pragma once
// The program that a backend runs: it returns only by throwing ProgramStop.

#include "platform/platform.h"

namespace qv {

// Runs the game on `platform`. When the user closes the window (a stop that the program did not
// ask for) and `save_on_close` is set, the settings are kept as QUIT keeps them.
[[noreturn]] void RunProgram(Platform& platform, bool save_on_close);

}  // namespace qv
