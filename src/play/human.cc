#include <string>

#include "board/board.h"
#include "board/rules.h"
#include "play/game_files.h"
#include "play/play.h"
#include "screen/board_screen.h"
#include "screen/buttons.h"
#include "view/pointer_map.h"
#include "view/pointer_shapes.h"

namespace qv {
namespace {

// Where the search for a legal move leaves the current cell when it finds none: one step past
// the end of each of its loops, which is no cell.
constexpr CellRef kPastTheSearch = {17, 20, 4};

bool AnyLegalMove(Game& game) {
  CellRef& cell = game.current_cell;
  // CountGains covers every level in play, so the outer loop only repeats the same search; it is
  // kept because it decides the level the current cell is left with.
  for (int level = 1; level <= kLevels; ++level) {
    cell.level = level;
    for (const Place& place : EvenFirstOrder()) {
      cell.x = place.x;
      cell.y = place.y;
      if (CountGains(game.board, cell.x, cell.y, game.Rules()).AnyLegal()) return true;
    }
  }
  cell = kPastTheSearch;
  return false;
}

// Waits while `first` alone stays held; true when `other` was held as well at the end, which
// makes the move a level 3 move.
bool OtherHeldBeforeRelease(Platform& p, bool right_first) {
  for (;;) {
    bool right = p.RightHeld() != 0;
    bool left = p.LeftHeld() != 0;
    bool first = right_first ? right : left;
    bool other = right_first ? left : right;
    if (!first || other) return other;
  }
}

// True when the move was made. The cell is the one under the pointer when the held button was
// noticed, not where the button was let go.
bool TryMove(Game& game, int level) {
  Platform& p = game.platform;
  const int row = game.settings.status_row + 1;
  game.current_cell.level = game.game_type() == GameType::kStandard ? 1 : level;
  p.LocateText(row, 32);
  p.PrintText(std::string(16, ' '));
  if (MakeMove(game.board, game.current_cell, game.Rules()).made) {
    RepaintPieces(game);
    // A level 3 move is taken while both buttons are still down. The turn ends once they are up,
    // so that the next player's turn does not start on them: it would try a move at once, or
    // play one where the pointer was dragged to.
    while (p.LeftHeld() || p.RightHeld()) {
    }
    return true;
  }
  p.Beep();
  p.LocateText(row, 32);
  p.PrintText("Illegal move...");
  return false;
}

void TimeOut(Game& game) {
  Platform& p = game.platform;
  const int row = game.settings.status_row + 2;
  p.Beep();
  p.SetTextColour(15);
  p.LocateText(row, 28);
  p.PrintText("Time limit expired for move.");
  // The clock skips these two seconds, and no tick cuts the pause short.
  p.DisableTicks();
  p.Pause(2);
  p.EnableTicks();
  p.LocateText(row, 28);
  p.PrintText(std::string(30, ' '));
}

}  // namespace

int HumanMove(Game& game) {
  Platform& p = game.platform;
  Settings& s = game.settings;
  CellRef& cell = game.current_cell;
  if (!AnyLegalMove(game)) return kNoLegalMove;
  s.tick_count = 0;
  for (;;) {
    Platform::Point at = p.PointerPosition();
    CellRef place = PointerToCell(s.screen_mode, at.x, at.y, cell.level);
    cell.x = place.x;
    cell.y = place.y;
    const Gains gains = CountGains(game.board, cell.x, cell.y, game.Rules());

    // The counters serve the command buttons only; a press on the board is answered by the held
    // states below.
    if (ClickCounted(p)) {
      switch (ButtonHit(game)) {
        case 1:  // GIVE
          s.tournament_conditions = kFalse;
          // Recorded as a turn without a move, even if the pointer left a cell only just now.
          cell.x = 0;
          cell.y = 0;
          return kTurnOver;
        case 8:  // SAVE: the turn and its time go on
          SaveGameFile(game);
          break;
        case 9:  // QUIT
          return kQuitPressed;
        default:
          break;
      }
    }
    ShowStatusHelp(game, MenuId::kPlayBar);

    if (gains.AnyLegal()) {
      UsePointerShape(p, PointerShapeId::kBox);
      if (p.RightHeld()) {
        if (TryMove(game, OtherHeldBeforeRelease(p, true) ? 3 : 2)) return kTurnOver;
      }
      if (p.LeftHeld()) {
        if (TryMove(game, OtherHeldBeforeRelease(p, false) ? 3 : 1)) return kTurnOver;
      }
    } else {
      // A click where no level is legal does nothing at all.
      UsePointerShape(p, PointerShapeId::kCross);
    }

    if (s.time_limit != 0) {
      p.LocateText(s.status_row + 2, 68);
      p.PrintText("Time :");
      p.PrintNumber(s.time_limit - s.tick_count);
      if (s.tick_count >= s.time_limit) {
        TimeOut(game);
        s.tournament_conditions = kFalse;
        // Recorded as a turn without a move, wherever the pointer rested.
        cell.x = 0;
        cell.y = 0;
        return kTurnOver;
      }
    }
  }
}

}  // namespace qv
