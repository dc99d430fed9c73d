/*
 * Builds the Game from the run's switches, hands control to StartUp, and saves the settings when a
 * requested close unwinds it.
 */
#include "app/program.h"

#include <csignal>

#include "game/game.h"
#include "menus/main_menu.h"

namespace qv {

[[noreturn]] void RunProgram(Platform& platform, bool save_on_close, int strong_ms,
                             const RemoteSettings& remote, bool aids) {
  Game game(platform);
  game.aids.on = aids;
  game.strong_ms = strong_ms;
  game.remote = remote;
  try {
    StartUp(game);
  } catch (const ProgramStop& stop) {
    if (stop.reason == ProgramStop::kCloseRequested && save_on_close) SaveSettingsOnClose(game);
    // Rethrown because the headless main reads the reason.
    throw;
  }
}

void IgnoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace qv
