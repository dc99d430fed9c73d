#pragma once
// The options menu's rules that do not need a screen: the colour steps and the reading of a
// typed time limit.

#include <optional>
#include <string_view>

#include "shell/game.h"

namespace qv {

// The next colour of a player's pieces: one up, 14 wraps to 1, and never 7 (the colour of empty
// cells) or the other player's colour, so the two sides and the empty cells stay apart.
int NextPlayerColour(int colour, int other_colour);
// The next grid colour: 0..15 without 7, so that the grid never vanishes into the board.
int NextGridColour(int colour);
// The time limit a typed entry gives: the number at its start (0 when there is none) rounded
// to a whole second, halves to even; nullopt for a negative entry, which changes nothing.
std::optional<int> TimeLimitFromEntry(std::string_view entry);

// Writes the three colours as the defaults of the next start, with a beep; true when written.
bool SaveColourDefaults(Game& game);

}  // namespace qv
