#pragma once
// Where the headless runner's named places lie on the screen: "button N" is the middle of button
// N of the bar, "cell X Y" the middle of that cell, in the screen mode of the moment.

#include <utility>

#include "platform/headless/script.h"
#include "screen/layout.h"
#include "view/pointer_map.h"

namespace qv {

inline std::pair<int, int> ScriptPlaceOnScreen(int screen_mode, ScriptPlace place, int a, int b) {
  if (place == ScriptPlace::kButton) {
    return {64 * a - 30, BarLayoutFor(screen_mode).button_middle};
  }
  if (place == ScriptPlace::kCell) {
    const CellCentrePixel c = CellCentre(screen_mode, a, b);
    return {c.x, c.y};
  }
  return {a, b};
}

}  // namespace qv
