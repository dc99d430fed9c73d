#pragma once
// The program that a backend runs: it returns only by throwing ProgramStop.

#include "platform/platform.h"

namespace qv {

[[noreturn]] void RunProgram(Platform& platform);

}  // namespace qv
