#include "play/play.h"

#include <optional>
#include <string>

#include "board/layouts.h"
#include "platform/guards.h"
#include "play/aids.h"
#include "play/computer.h"
#include "play/game_stats.h"
#include "play/history.h"
#include "play/remote_play.h"
#include "screen/board_screen.h"
#include "screen/buttons.h"
#include "view/pointer_shapes.h"

namespace qv {
namespace {

constexpr const char* kYouForfeit = "You must forfeit your move.";
constexpr const char* kIForfeit = "I must forfeit my move.";

void ShowScores(Game& game) {
  Platform& p = game.platform;
  const Settings& s = game.settings;
  p.LocateText(s.status_row + 2, 1);
  if (IsSet(s.tournament_conditions)) {
    p.SetTextColor(11);
    p.PrintText("Tournament Conditions.");
  } else {
    p.SetTextColor(15);
    p.PrintText("Changes made in game. ");
  }
  PieceCounts counts = CountPieces(game.board, game.game_type());
  // In the color of the line above.
  p.LocateText(s.status_row + 5, 30);
  p.PrintText("Current scores : ");
  p.LocateText(s.status_row + 6, 33);
  p.SetTextColor(s.player1_color);
  p.PrintFormatted(counts.player1, "###");
  p.SetTextColor(s.player2_color);
  p.PrintFormatted(counts.player2, "###");
}

// The forfeit message stays two seconds; a tick falling due meanwhile waits for the end of the
// pause instead of cutting it short.
void ShowForfeit(Game& game, const std::string& message) {
  Platform& p = game.platform;
  const int row = game.settings.status_row + 1;
  p.Beep();
  p.LocateText(row, 30);
  p.PrintText(message);
  {
    TicksHeld held(p);
    p.Pause(2);
  }
  p.LocateText(row, 30);
  p.PrintText(std::string(message.size(), ' '));
}

std::optional<CellRef> ComputerTurn(Game& game) {
  Platform& p = game.platform;
  const int row = game.settings.status_row + 2;
  p.LocateText(row, 34);
  p.SetTextColor(15);
  p.PrintText("Thinking...");
  UsePointerShape(p, PointerShapeId::kHourglass);
  std::optional<CellRef> result = ComputerMove(game);
  UsePointerShape(p, PointerShapeId::kCross);
  p.LocateText(row, 34);
  p.PrintText(std::string(12, ' '), true);
  return result;
}

// Waits for a click made after the message is shown, then ends the game.
void GameOver(Game& game) {
  Platform& p = game.platform;
  p.Beep();
  {
    PointerHidden hidden(p);
    p.SetTextColor(14);
    p.LocateText(game.settings.status_row + 1, 30);
    p.PrintText("Game over. Click either button.", true);
  }
  AidsShowResult(game);
  ClickCounted(p);
  while (!ClickCounted(p)) {
  }
  game.settings.game_in_progress = kFalse;
}

}  // namespace

void ResetBoard(Game& game) {
  ResetBoardToStart(game.start_position, game.game_type(), game.board);
  RepaintPieces(game);
}

void PlayGame(Game& game) {
  Platform& p = game.platform;
  Settings& s = game.settings;
  if (!IsSet(s.game_in_progress)) {
    game.turn_flag = !IsSet(s.first_mover);
    // Nor are the last game's taken-back turns there for FWD to make again.
    game.history.index = game.history.count = 0;
    game.history.player1_first = game.turn_flag;
    AidsNewGame(game);
  }
  // A replay left early keeps the board where it stopped; across a broker the game goes on
  // where both sides are.
  RemoteResync(game);
  // Not kept over a QUIT: a single forfeit before it no longer counts after CONT.
  int forfeit_count = 0;
  s.game_in_progress = kTrue;
  DrawPlayBar(game);
  for (;;) {
    {
      PointerHidden hidden(p);
      ShowScores(game);
    }
    // Only thousands of turns without a move fill the history. The game ends before a turn it
    // could not keep: every move made is recorded, so that the history always leads to the
    // board, and SAVE, BACK and AGAIN find the game as it was played. A game continued with no
    // room left (a full history loaded, or replayed to its end) ends here too, before any move.
    if (HistoryFull(game.history)) {
      p.SetTextColor(14);
      p.LocateText(s.status_row + 3, 30);
      p.PrintText("Move history full.");
      break;
    }

    CellRef recorded = kNoCell;
    bool forfeited = false;
    const bool computer_side = s.player_mode == PlayerMode::kPlayerVsComputer && !game.turn_flag;
    const bool linked = RemoteGameLinked(game);
    RemoteTurnBegins(game);
    AidsShowTurn(game, computer_side);
    if (computer_side) {
      std::optional<CellRef> move = ComputerTurn(game);
      forfeited = !move;
      recorded = move.value_or(kNoCell);
    } else if (linked && !LocalSideToMove(game)) {
      const RemoteTurn turn = RemoteMove(game);
      // QUIT leaves the game for CONT, as in a local game; a link that ended leaves the position
      // to be saved or played on.
      if (turn.end == RemoteTurn::kQuit || turn.end == RemoteTurn::kUnlinked) {
        RemotePlayerWaitedFor(game);
        return;
      }
      if (turn.end == RemoteTurn::kTakenBack) {
        forfeit_count = 0;
        AidsMovesReplaced(game);
        DrawPlayBar(game);
        continue;
      }
      forfeited = turn.end == RemoteTurn::kForfeited;
      recorded = turn.move;
    } else {
      const HumanTurn turn = HumanMove(game);
      // Nothing recorded and the side to move kept, so that CONT gives it the turn again.
      if (turn.end == HumanTurnEnd::kQuit) {
        RemotePlayerWaitedFor(game);
        return;
      }
      // The position and the side to move are those of the turn taken back to (or made again up
      // to), which begins afresh.
      if (turn.end == HumanTurnEnd::kTakenBack) {
        forfeit_count = 0;
        AidsMovesReplaced(game);
        continue;
      }
      forfeited = turn.end == HumanTurnEnd::kNoLegalMove;
      recorded = turn.move;
      // The other side learns of every turn, the last forfeit too, so that it ends the game as
      // this side does.
      if (linked) RemoteSendTurn(game, recorded);
    }
    if (!forfeited) forfeit_count = 0;

    p.SetTextColor(game.turn_flag ? s.player1_color : s.player2_color);
    if (forfeited) {
      ShowForfeit(game, computer_side ? kIForfeit : kYouForfeit);
      ++forfeit_count;
    }
    // The second forfeit in a row ends the game unrecorded.
    if (forfeit_count > 1) break;

    RecordMove(game.history, recorded);
    AidsMoveMade(game, recorded);
    game.turn_flag = !game.turn_flag;
    if (linked) RemotePublishState(game);
  }
  RemotePlayerWaitedFor(game);
  GameOver(game);
  CountFinishedGame(game);
  RemoteGameOver(game);
}

}  // namespace qv
