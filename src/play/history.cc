#include "play/history.h"

#include "board/rules.h"
#include "play/play.h"
#include "screen/board_screen.h"
#include "screen/buttons.h"

namespace qv {

bool HistoryFull(const Game& game) { return game.history.index >= MoveHistory::kCapacity; }

bool RecordMove(Game& game) {
  MoveHistory& h = game.history;
  if (h.index < 0 || h.index >= MoveHistory::kCapacity) return false;
  h.moves[static_cast<std::size_t>(h.index)] = game.current_cell;
  ++h.index;
  // A continuation after a replay left early drops the old game's later turns.
  h.count = h.index;
  return true;
}

bool NextRecordedMove(Game& game) {
  MoveHistory& h = game.history;
  if (h.index < 0 || h.index >= h.count || h.index >= MoveHistory::kCapacity) return false;
  game.current_cell = h.moves[static_cast<std::size_t>(h.index)];
  ++h.index;
  return true;
}

void ReplayGame(Game& game) {
  Platform& p = game.platform;
  Settings& s = game.settings;
  p.HidePointer();
  p.ClearTextWindow();
  p.SetTextColour(15);
  p.LocateText(s.status_row + 1, 26);
  p.PrintText("Game Replay in progress...", true);
  p.LocateText(s.status_row + 3, 25);
  p.PrintText("Click either button to exit.");

  game.history.index = 0;
  // The side that moved first is taken from the current setting, as the game took it.
  game.turn_flag = s.first_mover == kFalse;
  ResetBoard(game);
  RepaintPieces(game);

  while (NextRecordedMove(game)) {
    // A turn without a move is no cell: nothing is made, nothing flashes, no second passes. A
    // move that no longer applies (the start position or the first mover changed since) changes
    // nothing either, though its cell still flashes.
    MakeMove(game.board, game.current_cell, game.Rules());
    DrawPieces(p, game.Look(), game.board, game.current_cell);
    RepaintPieces(game);
    game.turn_flag = !game.turn_flag;
    if (ClickCounted(p)) return;
  }
  p.Beep();
  p.ClearTextWindow();
  p.LocateText(s.status_row + 3, 25);
  p.PrintText("Replay finished. Click either button to return.");
  while (!ClickCounted(p)) {
  }
}

}  // namespace qv
