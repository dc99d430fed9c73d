#include "screen/clock.h"

#include <array>

#include "platform/conversions.h"
#include "screen/buttons.h"
#include "screen/layout.h"

namespace qv {

void DrawClock(Game& game) {
  Platform& p = game.platform;
  std::string now = p.TimeOfDay();  // "hh:mm:ss"
  int h = std::stoi(now.substr(0, 2)), m = std::stoi(now.substr(3, 2));
  int s = std::stoi(now.substr(6, 2));
  // Counter-clockwise from straight up, so 360 - 6 s turns the second hand clockwise. The hour
  // angle may end in .5; the drawing string rounds it, halves to even.
  std::array<double, 3> angles = {360.0 - 6 * s, 360.0 - 6 * m, 360.0 - (30 * h + m / 2.0)};
  const BarLayout& layout = BarLayoutFor(game.settings.screen_mode);
  DrawButton(game, 10);
  p.DrawCircle(610, layout.clock_y, layout.clock_radius, 15);
  p.RunDrawString(layout.clock_hands, angles);
  ++game.settings.tick_count;
}

}  // namespace qv
