#pragma once
// The options menu's rules that do not need a screen: the colour steps and the reading of a
// typed time limit.

#include <optional>
#include <string_view>

#include "game/game.h"

namespace qv {

// The next colour of a player's pieces: one up, 14 wraps to 1, and never 7 (the colour of empty
// cells), the other player's colour or the grid's.
int NextPlayerColour(int colour, int other_colour, int grid_colour);
// The next grid colour: one up, 15 wraps to 0, and never 7 (the board) or a player's colour.
//
// A piece in the grid's colour could never be painted over again: every fill is bounded by the
// grid colour, and a fill that starts on a pixel of its border colour fills nothing, so the
// region would keep the old colour through every later change of colour or owner. Hence the
// grid and the players keep apart in both directions.
int NextGridColour(int colour, int player1_colour, int player2_colour);
// The time limit a typed entry gives: the number at its start (0 when there is none) rounded
// to a whole second, halves to even; nullopt for a negative entry, which changes nothing.
std::optional<int> TimeLimitFromEntry(std::string_view entry);

// Writes the three colours as the defaults of the next start, with a beep; true when written.
bool SaveColourDefaults(Game& game);

// The options menu: colours, time limit, wrap rule.
void OptionsMenu(Game& game);

}  // namespace qv
