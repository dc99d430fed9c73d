#include <optional>

#include "platform/guards.h"
#include "play/computer.h"
#include "play/play.h"
#include "screen/board_screen.h"
#include "view/pointer_shapes.h"

namespace qv {

void RunDemo(Game& game) {
  Platform& p = game.platform;
  const int row = game.settings.status_row;
  // Only a key typed during the demo ends it, not one left over from the menus.
  p.FlushKeys();
  UsePointerShape(p, PointerShapeId::kHourglass);
  ResetBoard(game);
  RepaintPieces(game);
  // Hidden on purpose until the first move is made: the hourglass shows from the repaint after
  // it, and not at all while no side can move.
  std::optional<PointerHidden> hidden_until_a_move(std::in_place, p);
  p.ClearTextWindow();
  p.LocateText(row, 27);
  p.PrintText("Quorvinta demonstation mode.");
  p.LocateText(row + 2, 27);
  p.PrintText("Click either button to exit.");
  // The side to move is the one the TurnFlag names; neither the start nor a restart sets it.
  int moves = 0;
  for (;;) {
    if (ComputerMove(game)) {
      hidden_until_a_move.reset();
      ++moves;
    } else if (moves > 1) {
      // A stuck side ends the demo's game, but only once it has got going: a start position
      // without moves is left as it is.
      ResetBoard(game);
      moves = 0;
    }
    game.turn_flag = !game.turn_flag;
    const int left = p.LeftPresses();
    const int right = p.RightPresses();
    const bool key = !p.ReadKey().empty();
    if (left != 0 || right != 0 || key) {
      SetCrossPointer(game);
      return;
    }
  }
}

}  // namespace qv
