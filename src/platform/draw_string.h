#pragma once
// The pen-command interpreter behind every line drawing of the game: button letters, the board
// grid and the clock hands.

#include <span>
#include <string_view>

#include "platform/framebuffer.h"

namespace qv {

// The rotation of moves, in force from the first angle command on (also after "TA0") until the
// next one. The aspect is the screen mode's at the time of the angle command.
struct PenRotation {
  bool active = false;
  double cos = 1;
  double sin = 0;
  double aspect = 1;
};

// Runs one drawing string on `screen`, moving its pen and drawing in its color. An "=" argument
// takes the next value of `values` (rounded to the nearest integer, halves to even). Returns 0,
// or 5 for a malformed string, in which case nothing after the fault is drawn.
int RunDrawString(Framebuffer& screen, PenRotation& rotation, std::string_view text,
                  std::span<const double> values = {});

}  // namespace qv
