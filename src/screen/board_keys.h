#pragma once
// Keyboard play on the board: the arrows walk the pointer from cell to cell, and keys stand for
// the mouse buttons. The pointer is the mouse's own, so it turns into the box over a legal cell
// as it does when the mouse moves it there.

#include "game/game.h"

namespace qv {

// The mouse buttons a key stands for on the board: 1 the left (Enter, Space, 1), 2 the right
// (Shift+Enter, 2), 3 both (Ctrl+Enter, 3); 0 for another key. In the three-level games these
// are the levels 1, 2 and 3.
int BoardKeyButtons(int key);
// True for the arrows and the keys of BoardKeyButtons: the keys the board reads itself.
bool IsBoardKey(int key);
// Takes the waiting key when it is a board key. An arrow puts the pointer on the middle of the
// next cell that way and answers 0; the others answer their buttons. Any other key is left
// waiting, for ClickCounted.
int TakeBoardKey(Game& game);

}  // namespace qv
