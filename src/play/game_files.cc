/*
 * Writes a position or a whole game to disk as text, and puts a loaded record back on the board.
 */
#include "play/game_files.h"

#include "board/board.h"
#include "platform/files.h"
#include "screen/board_screen.h"

namespace qv {

bool SaveGameFile(Game& game) {
  Settings& s = game.settings;
  s.error_flag = kFalse;
  TextOutput file(game.platform.errors());
  file.Open(kSavedGameFile);
  // After the first failure the output drops the rest: the error has been shown once.
  if (!IsSet(s.error_flag) && file.IsOpen()) {
    file.Print(FormatSavedGame(s, game.board, game.turn_flag));
  }
  file.Close();
  // Read after Close, so an error reported while closing also counts.
  return !IsSet(s.error_flag);
}

void SaveGameHistory(Game& game) {
  // Cleared first because the game menu reads it afterwards to decide whether to announce the
  // save.
  game.settings.error_flag = kFalse;
  TextOutput file(game.platform.errors());
  if (file.Open(kGameHistoryFile)) file.Print(FormatGameHistory(RecordToKeep(game)));
  file.Close();
}

void RestoreGame(Game& game, const GameRecord& record) {
  // Compared before ApplyGameRecord replaces the current type; afterwards no difference would
  // show.
  const bool grid_changes = LevelsInPlay(game.settings.game_type) != LevelsInPlay(record.game_type);
  ApplyGameRecord(record, game);
  if (grid_changes) RedrawGrid(game);
  RepaintPieces(game);
}

}  // namespace qv
