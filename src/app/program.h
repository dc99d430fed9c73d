#pragma once
// The program that a backend runs: it returns only by throwing ProgramStop.

#include "game/game.h"
#include "platform/platform.h"

namespace qv {

// Runs the game on `platform`. When the user closes the window (a stop that the program did not
// ask for) and `save_on_close` is set, the settings are kept as QUIT keeps them. `strong_ms`
// above 0 makes "Deep thought" search up to that many milliseconds a move (Game::strong_ms).
// `remote` sets up "2 Player remote" across a broker (Game::remote). `aids` turns the playing
// aids on for the run.
[[noreturn]] void RunProgram(Platform& platform, bool save_on_close, int strong_ms = 0,
                             const RemoteSettings& remote = {}, bool aids = false);

// A write to a pipe that nobody reads any more (a closed terminal, `| head`) fails with EPIPE
// instead of ending the program by SIGPIPE, so that no write to standard output or standard
// error can end the game and lose its settings. Each program calls it before it writes
// anything; a program the game starts gets the default action back (the command shell).
void IgnoreBrokenPipes();

}  // namespace qv
