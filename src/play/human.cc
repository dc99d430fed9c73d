#include <array>
#include <string>

#include "board/board.h"
#include "board/rules.h"
#include "platform/guards.h"
#include "play/aids.h"
#include "play/game_files.h"
#include "play/hint.h"
#include "play/history.h"
#include "play/play.h"
#include "play/remote_play.h"
#include "screen/board_keys.h"
#include "screen/board_screen.h"
#include "screen/buttons.h"
#include "view/pointer_map.h"
#include "view/pointer_shapes.h"

namespace qv {
namespace {

// The human side's turn: the pointer over the board, the play bar, the time limit.
class HumanTurnScreen {
 public:
  explicit HumanTurnScreen(Game& game) : game_(game), p_(game.platform), s_(game.settings) {}

  static const std::array<Button<HumanTurnScreen>, 7> kButtons;
  static const ButtonBar<HumanTurnScreen> kBar;

  int HintShown() const { return hint_shown_; }

  HumanTurn Run() {
    if (!AnyLegalMove()) return {HumanTurnEnd::kNoLegalMove};
    AidsOutlineMoves(game_);
    RemotePlayerWaitedFor(game_);
    p_.DropKeyThatEndedPause();
    s_.tick_count = 0;
    for (;;) {
      Platform::Point at = p_.PointerPosition();
      const CellRef place = PointerToCell(s_.screen_mode, at.x, at.y, 0);
      const Gains gains = CountGains(game_.board, place.x, place.y, game_.Rules());

      if (std::optional<HumanTurn> end = RemoteDuringLocalTurn(game_)) return *end;
      // The counters serve the command buttons only; a press on the board is answered by the
      // held states below.
      if (ClickCounted(p_, IsBoardKey) && kBar.Click(game_, *this) == Next::kLeave) return turn_;
      ShowStatusHelp(game_, kBar);

      if (gains.AnyLegal()) {
        UsePointerShape(p_, PointerShapeId::kBox);
        if (p_.RightHeld()) {
          if (TryMove(place, OtherHeldBeforeRelease(true) ? 3 : 2)) return turn_;
        }
        if (p_.LeftHeld()) {
          if (TryMove(place, OtherHeldBeforeRelease(false) ? 3 : 1)) return turn_;
        }
      } else {
        // A click where no level is legal does nothing at all.
        UsePointerShape(p_, PointerShapeId::kCross);
      }
      // A key for the buttons clicks as they would: on the board, on the bar.
      if (const int buttons = TakeBoardKey(game_); buttons != 0) {
        if (place.x == 0 && kBar.Click(game_, *this) == Next::kLeave) return turn_;
        if (place.x != 0 && gains.AnyLegal() && TryMove(place, buttons)) return turn_;
      }

      if (s_.time_limit != 0) {
        p_.LocateText(s_.status_row + 2, 68);
        p_.PrintText("Time :");
        p_.PrintNumber(s_.time_limit - s_.tick_count);
        if (s_.tick_count >= s_.time_limit) {
          TimeOut();
          s_.tournament_conditions = kFalse;
          return {HumanTurnEnd::kPassed};
        }
      }
    }
  }

 private:
  bool AnyLegalMove() {
    for (const Place& place : EvenFirstOrder()) {
      if (CountGains(game_.board, place.x, place.y, game_.Rules()).AnyLegal()) return true;
    }
    return false;
  }

  // Waits while the button pressed first (the right one when `right_first`) alone stays held;
  // true when the other was held as well at the end, which makes the move a level 3 move.
  bool OtherHeldBeforeRelease(bool right_first) {
    for (;;) {
      bool right = p_.RightHeld() != 0;
      bool left = p_.LeftHeld() != 0;
      bool first = right_first ? right : left;
      bool other = right_first ? left : right;
      if (!first || other) return other;
    }
  }

  // True when the move was made. The cell is the one under the pointer when the held button was
  // noticed, not where the button was let go.
  bool TryMove(CellRef place, int level) {
    const int row = s_.status_row + 1;
    const CellRef move = {place.x, place.y, game_.game_type() == GameType::kStandard ? 1 : level};
    p_.LocateText(row, 32);
    p_.PrintText(std::string(16, ' '));
    if (MakeMove(game_.board, move, game_.Rules()).made) {
      RepaintPieces(game_);
      // A level 3 move is taken while both buttons are still down. The turn ends once they are
      // up, so that the next player's turn does not start on them: it would try a move at once,
      // or play one where the pointer was dragged to.
      while (p_.LeftHeld() || p_.RightHeld()) {
      }
      turn_ = {HumanTurnEnd::kMoved, move};
      return true;
    }
    p_.Beep();
    p_.LocateText(row, 32);
    p_.PrintText("Illegal move...");
    return false;
  }

  void TimeOut() {
    const int row = s_.status_row + 2;
    p_.Beep();
    p_.SetTextColor(15);
    p_.LocateText(row, 28);
    p_.PrintText("Time limit expired for move.");
    {
      // The clock skips these two seconds, and no tick cuts the pause short.
      TicksDisabled ticks(p_);
      p_.Pause(2);
    }
    p_.LocateText(row, 28);
    p_.PrintText(std::string(30, ' '));
  }

  // Recorded as a turn without a move, even if the pointer left a cell only just now.
  Next Give() {
    s_.tournament_conditions = kFalse;
    turn_ = {HumanTurnEnd::kPassed};
    return Next::kLeave;
  }

  // The turn and its time go on; the text stays until the turn ends.
  Next Hint() {
    hint_shown_ = ShowMoveHint(game_, hint_shown_);
    AidsBoardRepainted(game_);
    return Next::kPoll;
  }

  // At the start of the game there is nothing to take back: a beep, and the turn goes on.
  Next Back() {
    // Across the broker the other side is asked first.
    if (RemoteGameLinked(game_)) {
      std::optional<HumanTurn> end = RemoteTakeBack(game_);
      if (!end) return Next::kPoll;
      turn_ = *end;
      return Next::kLeave;
    }
    if (!TakeBackTurns(game_)) {
      p_.Beep();
      return Next::kPoll;
    }
    turn_ = {HumanTurnEnd::kTakenBack};
    return Next::kLeave;
  }

  // With nothing taken back, a beep, and the turn goes on. Across the broker both sides would
  // have to agree on it, which remote play has no message for: a beep as well.
  Next Forward() {
    if (RemoteGameLinked(game_) || !RedoTurns(game_)) {
      p_.Beep();
      return Next::kPoll;
    }
    turn_ = {HumanTurnEnd::kTakenBack};
    return Next::kLeave;
  }

  // The turn and its time go on.
  Next Save() {
    if (SaveGameFile(game_)) AidsShowSaved(game_);
    return Next::kPoll;
  }

  Next Quit() {
    turn_ = {HumanTurnEnd::kQuit};
    return Next::kLeave;
  }

  Game& game_;
  Platform& p_;
  Settings& s_;
  HumanTurn turn_;
  int hint_shown_ = 0;  // the length of the hint's text on the status lines
};

// Buttons 4 and 5 are not drawn (the scores and remote play's messages stand there) and still
// have their help.
const std::array<Button<HumanTurnScreen>, 7> HumanTurnScreen::kButtons = {{
    {{1, true, 8,
      "U20R10BD10L5R5D10L10 BR15 R10L5U20L5R10 BD20BR10H5U15D15F5E5U15 BD20BR5 R5L5U10R5L5U10R5",
      "Forfeits your current move"},
     &HumanTurnScreen::Give},
    {{2, true, 73, "U20F5E5D20 BR5 U20R10D20L10 BR20 H5U15D15F5E5U15 BD20BR5R5L5U10R5L5U10R5",
      "Gets the computer to suggest a move"},
     &HumanTurnScreen::Hint},
    {{3, true, 137,
      "U20R5F3D5G2L6R6F2D5G3L5 BR12 U15E5F5D5L10R10D10 BR10H5U10E5R3BD20L3 BR8 U20D10E10G10F10",
      "Takes back the last move"},
     &HumanTurnScreen::Back},
    {{4, false, 0, {}, "Start's a new game. Erases the current game from memory"}, nullptr},
    {{5, false, 0, {}, "Makes again the turns that BACK took back"}, &HumanTurnScreen::Forward},
    {{8, true, 456,
      "R8U10L8U10R8 BD20BR5 U20R10D10L10R10D10 BR10H5U15D15F5E5U15 BD20BR5 R8L8U10R8L8U10R8",
      "Saves the current condition of the game to disk"},
     &HumanTurnScreen::Save},
    {{9, true, kQuitLabelX, kQuitLabel, "Jump back to the main menu. Does not erase the game"},
     &HumanTurnScreen::Quit},
}};

const ButtonBar<HumanTurnScreen> HumanTurnScreen::kBar{
    MenuId::kPlayBar, "Cross pointer changing to a box indicates legal move position", kButtons};

}  // namespace

HumanTurn HumanMove(Game& game) {
  HumanTurnScreen screen(game);
  const HumanTurn turn = screen.Run();
  AidsTurnEnds(game, turn.end != HumanTurnEnd::kMoved && turn.end != HumanTurnEnd::kTakenBack);
  EraseMoveHint(game, screen.HintShown());
  return turn;
}

void ShowPlayBarHelp(Game& game) { ShowStatusHelp(game, HumanTurnScreen::kBar); }

void DrawPlayBar(Game& game) {
  Platform& p = game.platform;
  PointerHidden hidden(p);
  p.ClearTextWindow();
  TicksDisabled ticks(p);
  HumanTurnScreen::kBar.Draw(game);
}

}  // namespace qv
