/*
 * Lets waiting keys act as the mouse on the board: button keys give a button number, arrows move
 * the real pointer to the centre of a neighbouring cell. TakeBoardKey looks at the key before
 * taking it, so that a key the board does not use stays for another reader.
 */
#include "screen/board_keys.h"

#include "view/pointer_map.h"

namespace qv {

int BoardKeyButtons(int key) {
  switch (key) {
    case 13:
    case ' ':
    case '1':
      return 1;
    case kKeyShiftEnter:
    case '2':
      return 2;
    case kKeyCtrlEnter:
    case '3':
      return 3;
    default:
      return 0;
  }
}

bool IsBoardKey(int key) {
  return key == kKeyUp || key == kKeyDown || key == kKeyLeft || key == kKeyRight ||
         BoardKeyButtons(key) != 0;
}

int TakeBoardKey(Game& game) {
  Platform& p = game.platform;
  const int key = p.WaitingKey();
  if (!IsBoardKey(key)) return 0;
  p.TakeWaitingKey();
  if (const int buttons = BoardKeyButtons(key); buttons != 0) return buttons;
  // Button keys have returned and IsBoardKey refused the rest, so the last case is the right
  // arrow.
  const GridStep step = key == kKeyUp     ? GridStep::kUp
                        : key == kKeyDown ? GridStep::kDown
                        : key == kKeyLeft ? GridStep::kLeft
                                          : GridStep::kRight;
  const int mode = game.settings.screen_mode;
  const Platform::Point at = p.PointerPosition();
  const CellRef cell = CellToward(mode, at.x, at.y, step);
  const CellCentrePixel centre = CellCentre(mode, cell.x, cell.y);
  p.SetPointerPosition(centre.x, centre.y);
  return 0;
}

}  // namespace qv
