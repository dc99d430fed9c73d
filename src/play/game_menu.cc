#include <string>

#include "play/history.h"
#include "play/play.h"
#include "screen/buttons.h"

namespace qv {
namespace {

void DrawGameMenuLabels(Game& game) {
  Platform& p = game.platform;
  const std::string y = game.LabelBase();
  p.RunDrawString("C14 BM8," + y + "R5U10L5U10R5 BD20BR8 U20L4R8 BD20BR3" +
                  "U20R7D10L7R7D10 BR5 U20R8D10L8R1F7D3 BR7 U20L4R8");
  p.RunDrawString("BM73," + y + "R10L10U20R10 BD20BR5 R10L10U20R10D20 BR5" +
                  "U20 TA-160 U21 TA0 U20 BR5 R10L5D20");
  p.RunDrawString("BM137," + y + "U20D20R8 BR5 R10L10U20R10D20 BR5 U20R7D10L7R7D10" +
                  "BR5 U20R5F5D10G5L5");
  p.RunDrawString("BM199," + y + "U20R7D10L7R7D10 BR5 U20R6 BD10 D10L6 BU10BR3 R3 BD10BR5" +
                  "U20R7D10L7R7D10 BR5 R6L3U20L3R6 BD20BR5 U20 TA-160 U21 TA0 U20");
  p.RunDrawString("BM265," + y + "R8U10L8U10R8 BD20BR5 U20R10D10L10R10D10 BR10" +
                  "H5U15D15F5E5U15 BD20BR5 R8L8U10R8L8U10R8");
  DrawQuitLabel(game);
}

// Buttons 6 to 8 stay empty.
void DrawGameMenu(Game& game) {
  Platform& p = game.platform;
  p.HidePointer();
  p.ClearTextWindow();
  p.DisableTicks();
  for (int n : {1, 2, 3, 4, 5, 9, 10}) DrawButton(game, n);
  p.HidePointer();
  DrawGameMenuLabels(game);
  p.EnableTicks();
  p.ShowPointer();
  p.ShowPointer();
}

}  // namespace

void GameMenu(Game& game) {
  Platform& p = game.platform;
  Settings& s = game.settings;
  for (;;) {
    DrawGameMenu(game);
    bool redraw = false;
    while (!redraw) {
      do {
        ShowStatusHelp(game, MenuId::kGameMenu);
      } while (!ClickCounted(p));
      switch (ButtonHit(game)) {
        case 1:  // START
          redraw = true;
          if (s.game_in_progress &&
              !ConfirmBox(game, "Game in progress. Start a new game anyway ?")) {
            break;
          }
          s.game_in_progress = kFalse;
          ResetBoard(game);
          PlayGame(game);
          break;
        case 2:  // CONT: nothing at all without a game in progress
          if (s.game_in_progress) {
            PlayGame(game);
            redraw = true;
          }
          break;
        case 4:  // AGAIN
          ReplayGame(game);
          redraw = true;
          break;
        case 9:  // QUIT
          return;
        default:  // LOAD, SAVE, the empty buttons, the board and the clock
          break;
      }
    }
  }
}

}  // namespace qv
