#pragma once
// The options menu's rules that do not need a screen: the color steps and the reading of a
// typed time limit.

#include <optional>
#include <string_view>

#include "game/game.h"

namespace qv {

// The next color of a player's pieces: one up, 14 wraps to 1, and never 7 (the color of empty
// cells), the other player's color or the grid's.
int NextPlayerColor(int color, int other_color, int grid_color);
// The next grid color: one up, 15 wraps to 0, and never 7 (the board) or a player's color.
//
// A piece in the grid's color could never be painted over again: every fill is bounded by the
// grid color, and a fill that starts on a pixel of its border color fills nothing, so the
// region would keep the old color through every later change of color or owner. Hence the
// grid and the players keep apart in both directions.
int NextGridColor(int color, int player1_color, int player2_color);
// The time limit a typed entry gives: the number at its start (0 when there is none) rounded
// to a whole second, halves to even; nullopt for a negative entry, which changes nothing.
std::optional<int> TimeLimitFromEntry(std::string_view entry);

// Writes the three colors as the defaults of the next start, with a beep; true when written.
bool SaveColorDefaults(Game& game);

// The options menu: colors, time limit, wrap rule.
void OptionsMenu(Game& game);

}  // namespace qv
