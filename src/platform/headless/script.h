#pragma once
// The headless runner's script: machine settings applied before start-up, and input and
// output events on a timeline of virtual milliseconds.

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// Where a move goes: a pixel, or a place the program draws (button N of the bar, the centre of
// cell X Y), found in the screen mode of the moment the move happens.
enum class ScriptPlace { kPixel, kButton, kCell };

struct ScriptEvent {
  enum Kind { kMove, kPress, kRelease, kKey, kShot, kShotWithPointer, kDump, kAwait };
  std::int64_t time = 0;
  Kind kind = kMove;
  ScriptPlace place = ScriptPlace::kPixel;
  int x = 0;  // kMove: the pixel, the button's number (in x), or the cell
  int y = 0;
  bool left = false;  // kPress / kRelease: which buttons
  bool right = false;
  int key = 0;
  std::string file;
};

struct Script {
  bool offers_mode_12 = true;
  bool offers_mode_9 = true;
  bool mouse = true;
  std::string args;
  double start_seconds = 12 * 3600;  // time of day at virtual time 0
  std::vector<ScriptEvent> events;   // in time order
  std::int64_t end_time = 0;         // when the script has run out
};

// Reads a script; on a line it cannot read, returns false with a one-line message in `error`.
bool ParseScript(const std::string& text, Script& script, std::string& error);

}  // namespace qv
