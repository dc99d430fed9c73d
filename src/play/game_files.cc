#include "play/game_files.h"

#include "board/board.h"
#include "platform/files.h"

namespace qv {

void SaveGameFile(Game& game) {
  Settings& s = game.settings;
  s.error_flag = kFalse;
  TextOutput file(game.platform.errors());
  file.Open(kSavedGameFile);
  if (IsSet(s.error_flag) || !file.IsOpen()) {
    file.Close();
    return;
  }
  // Stops at the first line that failed: the error has been shown once, and every later line
  // would only fail again.
  auto line = [&](int value) {
    file.PrintNumber(value);
    file.EndLine();
    return !IsSet(s.error_flag);
  };
  bool ok = line(static_cast<int>(s.game_type)) && line(static_cast<int>(s.player_mode)) &&
            line(static_cast<int>(s.skill_level)) && line(AsFlag(game.turn_flag));
  // All three levels in every game type; a Standard game writes zeros for levels 2 and 3.
  for (int level = 1; ok && level <= kLevels; ++level) {
    for (const Place& place : EvenFirstOrder()) {
      if (!(ok = line(game.board.At(place.x, place.y, level)))) break;
    }
  }
  file.Close();
}

}  // namespace qv
