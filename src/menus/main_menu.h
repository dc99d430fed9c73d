#pragma once
// Start-up and the main menu: the spine of the program.

#include "game/game.h"

namespace qv {

// Prepares screen, mouse, pointer shapes, settings and board, shows the help window when the
// command line is empty, and runs the main menu. Returns only by ProgramStop.
[[noreturn]] void StartUp(Game& game);
[[noreturn]] void MainMenu(Game& game);

// The texts the main menu shows for the settings; a damaged value shows as blanks.
std::string GameTypeText(GameType game_type);
std::string PlayerModeText(PlayerMode player_mode);
std::string SkillLevelText(SkillLevel skill_level);
// "Player 1", "Player 2" or "Computer": who moves first.
std::string FirstMoverName(const Settings& settings);

// What closing the window does: the settings record is written as QUIT writes it, once start-up
// has read it (a window closed before that leaves the file as it was).
void SaveSettingsOnClose(Game& game);

}  // namespace qv
