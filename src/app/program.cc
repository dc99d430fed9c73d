#include "app/program.h"

#include "game/game.h"
#include "shell/main_menu.h"

namespace qv {

[[noreturn]] void RunProgram(Platform& platform, bool save_on_close) {
  Game game(platform);
  try {
    StartUp(game);
  } catch (const ProgramStop& stop) {
    if (stop.reason == ProgramStop::kCloseRequested && save_on_close) SaveSettingsOnClose(game);
    throw;
  }
}

}  // namespace qv
