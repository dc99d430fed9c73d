#include "play/play.h"

#include <string>

#include "board/layouts.h"
#include "play/computer.h"
#include "play/history.h"
#include "screen/board_screen.h"
#include "screen/buttons.h"
#include "view/pointer_shapes.h"

namespace qv {
namespace {

constexpr const char* kYouForfeit = "You must forfeit your move.";
constexpr const char* kIForfeit = "I must forfeit my move.";

void DrawPlayBarLabels(Game& game) {
  Platform& p = game.platform;
  const std::string y = game.LabelBase();
  p.RunDrawString("C14 BM8," + y + "U20R10BD10L5R5D10L10 BR15 R10L5U20L5R10 BD20BR10" +
                  "H5U15D15F5E5U15 BD20BR5 R5L5U10R5L5U10R5");
  p.RunDrawString("BM73," + y + "U20F5E5D20 BR5 U20R10D20L10 BR20 H5U15D15F5E5U15 BD20BR5" +
                  "R5L5U10R5L5U10R5");
  p.RunDrawString("BM137," + y + "U20R5F3D5G2L6R6F2D5G3L5 BR12 U15E5F5D5L10R10D10 BR10" +
                  "H5U10E5R3BD20L3 BR8 U20D10E10G10F10");
  p.RunDrawString("BM456," + y + "R8U10L8U10R8 BD20BR5 U20R10D10L10R10D10 BR10" +
                  "H5U15D15F5E5U15 BD20BR5 R8L8U10R8L8U10R8");
  DrawQuitLabel(game);
}

// Buttons 4 to 7 stay out: the scores stand in their place.
void DrawPlayBar(Game& game) {
  Platform& p = game.platform;
  p.HidePointer();
  p.ClearTextWindow();
  p.DisableTicks();
  for (int n : {1, 2, 3, 8, 9, 10}) DrawButton(game, n);
  p.HidePointer();
  DrawPlayBarLabels(game);
  p.EnableTicks();
}

void ShowScores(Game& game) {
  Platform& p = game.platform;
  const Settings& s = game.settings;
  p.LocateText(s.status_row + 2, 1);
  if (s.tournament_conditions) {
    p.SetTextColour(11);
    p.PrintText("Tournament Conditions.");
  } else {
    p.SetTextColour(15);
    p.PrintText("Changes made in game. ");
  }
  PieceCounts counts = CountPieces(game.board, game.game_type());
  // In the colour of the line above.
  p.LocateText(s.status_row + 5, 30);
  p.PrintText("Current scores : ");
  p.LocateText(s.status_row + 6, 33);
  p.SetTextColour(s.player1_color);
  p.PrintFormatted(counts.player1, "###");
  p.SetTextColour(s.player2_color);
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
  p.HoldTicks();
  p.Pause(2);
  p.EnableTicks();
  p.LocateText(row, 30);
  p.PrintText(std::string(message.size(), ' '));
}

int ComputerTurn(Game& game) {
  Platform& p = game.platform;
  const int row = game.settings.status_row + 2;
  p.LocateText(row, 34);
  p.SetTextColour(15);
  p.PrintText("Thinking...");
  UsePointerShape(p, PointerShapeId::kHourglass);
  int result = ComputerMove(game);
  UsePointerShape(p, PointerShapeId::kCross);
  p.LocateText(row, 34);
  p.PrintText(std::string(12, ' '), true);
  return result;
}

// Waits for a click made after the message is shown, then ends the game.
void GameOver(Game& game) {
  Platform& p = game.platform;
  p.Beep();
  p.HidePointer();
  p.SetTextColour(14);
  p.LocateText(game.settings.status_row + 1, 30);
  p.PrintText("Game over. Click either button.", true);
  p.ShowPointer();
  p.ShowPointer();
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
  if (s.game_in_progress != kTrue) {
    game.turn_flag = s.first_mover == kFalse;
    game.history.index = 0;
  }
  // Not kept over a QUIT: a single forfeit before it no longer counts after CONT.
  int forfeit_count = 0;
  s.game_in_progress = kTrue;
  DrawPlayBar(game);
  for (;;) {
    p.HidePointer();
    ShowScores(game);
    p.ShowPointer();
    p.ShowPointer();

    int human = kTurnOver;
    int computer = 0;
    if (s.player_mode == 1 && !game.turn_flag) {
      computer = ComputerTurn(game);
      if (computer == 0) forfeit_count = 0;
    } else {
      human = HumanMove(game);
      if (human == kTurnOver) forfeit_count = 0;
    }
    // Nothing recorded and the side to move kept, so that CONT gives it the turn again.
    if (human == kQuitPressed) return;

    p.SetTextColour(game.turn_flag ? s.player1_color : s.player2_color);
    if (human != kTurnOver) {
      ShowForfeit(game, kYouForfeit);
      ++forfeit_count;
    }
    if (computer != 0) {
      ShowForfeit(game, kIForfeit);
      ++forfeit_count;
    }
    // The second forfeit in a row ends the game unrecorded.
    if (forfeit_count > 1) break;

    RecordMove(game);
    if (HistoryFull(game)) {
      // Only thousands of turns without a move get here. The game ends on the position the
      // history can still replay, rather than playing on with turns it cannot keep.
      p.SetTextColour(14);
      p.LocateText(s.status_row + 3, 30);
      p.PrintText("Move history full.");
      break;
    }
    game.turn_flag = !game.turn_flag;
  }
  GameOver(game);
}

}  // namespace qv
