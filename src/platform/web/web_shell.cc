// The command shell in the browser: there is no command interpreter to run, so the text screen
// says so and a click returns to the game.

#include "platform/platform.h"

namespace qv {

void Platform::RunShell() {
  text_.PrintText("", true);
  text_.PrintText("There is no command interpreter in the browser.", true);
  text_.PrintText("Click either button to return to Quorvinta.", true);
  // Only a click made after the message counts.
  LeftPresses();
  RightPresses();
  for (;;) {
    const int left = LeftPresses();
    const int right = RightPresses();
    if (left > 0 || right > 0) return;
  }
}

}  // namespace qv
