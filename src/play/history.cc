#include "play/history.h"

#include <algorithm>

#include "board/rules.h"
#include "platform/guards.h"
#include "play/play.h"
#include "screen/board_screen.h"
#include "screen/buttons.h"

namespace qv {

bool HistoryFull(const MoveHistory& h) { return h.index >= MoveHistory::kCapacity; }

bool RecordMove(MoveHistory& h, CellRef turn) {
  if (h.index < 0 || h.index >= MoveHistory::kCapacity) return false;
  h.moves[static_cast<std::size_t>(h.index)] = turn;
  ++h.index;
  // A continuation after a replay left early drops the old game's later turns.
  h.count = h.index;
  return true;
}

std::optional<CellRef> NextRecordedMove(MoveHistory& h) {
  if (h.index < 0 || h.index >= h.count || h.index >= MoveHistory::kCapacity) return std::nullopt;
  return h.moves[static_cast<std::size_t>(h.index++)];
}

namespace {

// The turns that BACK takes back and FWD makes again: against the computer its reply and the
// human's turn before it.
int TurnsPerStep(const Game& game) {
  return game.settings.player_mode == PlayerMode::kPlayerVsComputer ? 2 : 1;
}

// The board, the side to move and the index those of the first `target` of the recorded turns,
// which all stay recorded.
bool RebuildTo(Game& game, int target) {
  MoveHistory& h = game.history;
  if (target < 0 || target > h.count || h.index > h.count || h.count > MoveHistory::kCapacity) {
    return false;
  }
  Board board;
  ResetBoardToStart(game.start_position, game.game_type(), board);
  bool flag = h.player1_first;
  for (int i = 0; i < target; ++i) {
    const CellRef& turn = h.moves[static_cast<std::size_t>(i)];
    // A history that no longer replays (the replay gave its moves to another first mover, and
    // the game went on from there) cannot be walked back.
    if (IsCell(turn) &&
        !MakeMove(board, turn, {flag, IsSet(game.settings.wrap_rule), game.game_type()}).made) {
      return false;
    }
    flag = !flag;
  }
  game.board = board;
  game.turn_flag = flag;
  h.index = target;
  game.settings.tournament_conditions = kFalse;
  RepaintPieces(game);
  return true;
}

}  // namespace

bool TakeBackTurns(Game& game) {
  const int target = game.history.index - TurnsPerStep(game);
  return target <= game.history.index && RebuildTo(game, target);
}

bool RedoTurns(Game& game) {
  const MoveHistory& h = game.history;
  if (h.index < 0 || h.index >= h.count) return false;
  return RebuildTo(game, std::min(h.count, h.index + TurnsPerStep(game)));
}

bool TakeBackTo(Game& game, int target) {
  if (target > game.history.index || !RebuildTo(game, target)) return false;
  game.history.count = target;
  return true;
}

void ReplayGame(Game& game) {
  Platform& p = game.platform;
  Settings& s = game.settings;
  {
    PointerHidden hidden(p);
    p.ClearTextWindow();
    p.SetTextColor(15);
    p.LocateText(s.status_row + 1, 26);
    p.PrintText("Game Replay in progress...", true);
    p.LocateText(s.status_row + 3, 25);
    p.PrintText("Click either button to exit.");
  }

  game.history.index = 0;
  // The side that moved first is taken from the current setting, as the game took it.
  game.turn_flag = !IsSet(s.first_mover);
  ResetBoard(game);
  RepaintPieces(game);

  while (std::optional<CellRef> turn = NextRecordedMove(game.history)) {
    // A turn without a move is no cell: nothing is made, nothing flashes, no second passes. A
    // move that no longer applies (the start position or the first mover changed since) changes
    // nothing either, though its cell still flashes.
    MakeMove(game.board, *turn, game.Rules());
    FlashCell(game, *turn);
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
