/*
 * Turns a script's text into start-up settings and a list of timed events, one line at a time. A
 * running clock, `now`, stamps every event. It moves on with a wait, a click or typed text and
 * never goes back, so the events come out in time order. Small lambdas share that clock, the line
 * number and the last parsed target, and each command checks its words before it adds events. The
 * first bad line ends the parse with a message, and whatever earlier lines put into the script
 * stays there.
 */
#include "platform/headless/script.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "platform/backend.h"
#include "platform/key_names.h"

namespace qv {
namespace {

// The last virtual millisecond a script may reach. The program adds a tick's or a pause's length
// to the time it reads, and those sums must stay far inside 64 bits.
constexpr std::int64_t kLastScriptMs = std::int64_t{1} << 62;

// The whole word must be the number: "12" passes, while "12a", "+5", an empty word and a value too
// large for a long all fail.
bool ParseInt(const std::string& word, long& value) {
  const char* end = word.data() + word.size();
  auto [ptr, ec] = std::from_chars(word.data(), end, value);
  return ec == std::errc() && ptr == end;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) {
    // Extraction never yields an empty word, so w[0] exists. Only a leading '#' starts a comment:
    // "a#b" stays one word.
    if (w[0] == '#') break;  // a trailing comment
    words.push_back(w);
  }
  return words;
}

// Overwrites both flags even when it fails, so a caller's defaults last only while this is not
// called.
bool ParseButtons(const std::string& word, bool& left, bool& right) {
  left = word == "left" || word == "both";
  right = word == "right" || word == "both";
  return left || right;
}

}  // namespace

bool ParseScript(const std::string& text, Script& script, std::string& error) {
  std::istringstream in(text);
  std::string line;
  std::int64_t now = 0;
  int number = 0;
  auto fail = [&](const std::string& why) {
    error = "script line " + std::to_string(number) + ": " + why;
    return false;
  };
  // Whether the timeline can move on by `ms` without passing kLastScriptMs.
  auto room_for = [&](std::int64_t ms) { return ms <= kLastScriptMs - now; };
  auto advance = [&](std::int64_t ms) {
    // room_for compares `ms` with what is left instead of adding first, so a huge wait cannot
    // overflow the sum.
    if (!room_for(ms)) return false;
    now += ms;
    return true;
  };
  const std::string too_late = "the script runs past the last virtual millisecond (2^62)";
  // The reference is good only until the next event is added, as the vector may then move its
  // elements.
  auto add = [&](ScriptEvent::Kind kind) -> ScriptEvent& {
    ScriptEvent& e = script.events.emplace_back();
    e.time = now;
    e.kind = kind;
    return e;
  };
  auto add_move = [&](long x, long y, ScriptPlace place = ScriptPlace::kPixel) {
    ScriptEvent& e = add(ScriptEvent::kMove);
    e.place = place;
    e.x = static_cast<int>(x);
    e.y = static_cast<int>(y);
  };
  // The target of a move or a click: "X Y", "button N" or "cell X Y"; the words after it in
  // `rest_at`.
  ScriptPlace place = ScriptPlace::kPixel;
  size_t rest_at = 0;
  // Besides `a` and `b` it sets `place` and `rest_at`, which the caller may use only after it
  // returns true. The size is tested before any word is read, so a short line fails cleanly.
  auto parse_place = [&](const std::vector<std::string>& args, long& a, long& b) {
    place = ScriptPlace::kPixel;
    if (!args.empty() && args[0] == "button") {
      place = ScriptPlace::kButton;
      b = 0;
      rest_at = 2;
      return args.size() >= 2 && ParseInt(args[1], a) && a >= 1 && a <= 10;
    }
    if (!args.empty() && args[0] == "cell") {
      place = ScriptPlace::kCell;
      rest_at = 3;
      // A cell's column runs from 1 to 15, its row from 1 to 19, and their sum must be odd: "cell
      // 1 2" is accepted, "cell 2 2" is not.
      return args.size() >= 3 && ParseInt(args[1], a) && ParseInt(args[2], b) && a >= 1 &&
             a <= 15 && b >= 1 && b <= 19 && (a + b) % 2 == 1;
    }
    rest_at = 2;
    return args.size() >= 2 && ParseInt(args[0], a) && ParseInt(args[1], b);
  };
  auto add_buttons = [&](ScriptEvent::Kind kind, bool left, bool right) {
    ScriptEvent& e = add(kind);
    e.left = left;
    e.right = right;
  };
  while (std::getline(in, line)) {
    ++number;
    // getline leaves the '\r' of a CRLF line ending, which would otherwise stick to the last word.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    size_t command_end = line.find_first_of(" \t", start);
    // With no blank after the command the count is huge, and substr stops at the end of the line.
    std::string command = line.substr(start, command_end - start);
    // The rest of the line, taken literally by the commands that carry text.
    std::string rest;
    // `rest` keeps inner blanks, trailing blanks and any '#', which `args` and `type` need; the
    // other commands use the split words, where a comment has been cut off.
    if (command_end != std::string::npos) {
      size_t rest_start = line.find_first_not_of(" \t", command_end);
      if (rest_start != std::string::npos) rest = line.substr(rest_start);
    }
    std::vector<std::string> args = Words(rest);
    long a = 0, b = 0;
    if (command == "display") {
      if (args.empty()) return fail("display needs 12, 9 or none");
      // Both modes go off first, so each display line states the full offer: "display 9" withdraws
      // mode 12, and "none" adds nothing.
      script.offers_mode_12 = script.offers_mode_9 = false;
      for (const auto& w : args) {
        if (w == "12") {
          script.offers_mode_12 = true;
        } else if (w == "9") {
          script.offers_mode_9 = true;
        } else if (w != "none") {
          return fail("unknown display mode '" + w + "'");
        }
      }
    } else if (command == "mouse") {
      if (args.size() != 1 || (args[0] != "yes" && args[0] != "no")) {
        return fail("mouse needs yes or no");
      }
      script.mouse = args[0] == "yes";
    } else if (command == "args") {
      script.args = rest;
    } else if (command == "time") {
      int h = 0, m = 0, s = 0;
      char c1 = 0, c2 = 0;
      std::istringstream t(args.empty() ? "" : args[0]);
      if (args.size() != 1 || !(t >> h >> c1 >> m >> c2 >> s) || c1 != ':' || c2 != ':' || h < 0 ||
          h > 23 || m < 0 || m > 59 || s < 0 || s > 59) {
        return fail("time needs HH:MM:SS");
      }
      // For example 12:30:05 gives 43200 + 1800 + 5 = 45005 seconds after midnight.
      script.start_seconds = h * 3600 + m * 60 + s;
    } else if (command == "wait") {
      if (args.size() != 1 || !ParseInt(args[0], a) || a < 0) return fail("wait needs MS >= 0");
      if (!advance(a)) return fail(too_late);
    } else if (command == "move") {
      // parse_place must run first, since it sets the `rest_at` that the size is compared with;
      // extra words are an error.
      if (!parse_place(args, a, b) || args.size() != rest_at) {
        return fail("move needs X Y, button N (1..10) or cell X Y (x + y odd)");
      }
      add_move(a, b, place);
    } else if (command == "press" || command == "release") {
      bool left = false, right = false;
      if (args.size() != 1 || !ParseButtons(args[0], left, right)) {
        return fail(command + " needs left, right or both");
      }
      add_buttons(command == "press" ? ScriptEvent::kPress : ScriptEvent::kRelease, left, right);
    } else if (command == "click") {
      // Without a button word the click is a left one: "click 10 20" ends at `rest_at` = 2 and
      // keeps these defaults, while "click button 3 right" has its button word at index 2.
      bool left = true, right = false;
      if (!parse_place(args, a, b) || args.size() > rest_at + 1 ||
          (args.size() == rest_at + 1 && !ParseButtons(args[rest_at], left, right))) {
        return fail(
            "click needs X Y, button N (1..10) or cell X Y (x + y odd), then "
            "[left|right|both]");
      }
      const bool both = left && right;
      // The whole length is checked before the first event, 20 + 40 + 40 ms or 10 more for both
      // buttons, so the plain additions below cannot pass the limit.
      if (!room_for(both ? 110 : 100)) return fail(too_late);
      // The screens that work on the board map the pointer before they read the buttons: the
      // pointer must have been there a while for the press to act where the script says.
      add_move(a, b, place);
      now += 20;
      // Both buttons go down 10 ms apart and come up together. From time 0: move at 0, left press
      // at 20, right press at 30, release of both at 70, and the clock stands at 110.
      if (both) {
        add_buttons(ScriptEvent::kPress, true, false);
        now += 10;
        add_buttons(ScriptEvent::kPress, false, true);
      } else {
        add_buttons(ScriptEvent::kPress, left, right);
      }
      now += 40;
      add_buttons(ScriptEvent::kRelease, left, right);
      // Leaves a gap after the release, so that the next command does not fall on the same
      // millisecond.
      now += 40;
    } else if (command == "key") {
      // "key #" ends up here with no words, because Words takes the '#' for a comment, and so it
      // is refused.
      const int key = args.size() == 1 ? KeyByName(args[0]) : kNoKey;
      if (key == kNoKey) {
        return fail(
            "key needs Enter, Escape, Backspace, Tab, Space, Up, Down, Left, Right, F1 to F12, "
            "Shift+Enter, Ctrl+Enter or one character");
      }
      add(ScriptEvent::kKey).key = key;
    } else if (command == "type") {
      // The unsigned type keeps bytes above 127 positive as key codes. Each key is followed by 20
      // ms: "Hi" from time 0 gives H at 0, i at 20 and leaves the clock at 40.
      for (unsigned char c : rest) {
        add(ScriptEvent::kKey).key = c;
        if (!advance(20)) return fail(too_late);
      }
    } else if (command == "await") {
      // Holds the rest of the script while the program waits for the other player.
      if (!args.empty()) return fail("await takes nothing");
      // Takes no virtual time itself: the events after it carry on from the same `now`.
      add(ScriptEvent::kAwait);
    } else if (command == "shot" || command == "shotp" || command == "dump") {
      if (args.size() != 1) return fail(command + " needs a file name");
      auto kind = command == "shot"    ? ScriptEvent::kShot
                  : command == "shotp" ? ScriptEvent::kShotWithPointer
                                       : ScriptEvent::kDump;
      add(kind).file = args[0];
    } else {
      return fail("unknown command '" + command + "'");
    }
  }
  // Later than the last event when the script closes with a wait, a click or typed text, and set
  // only when every line was read.
  script.end_time = now;
  return true;
}

}  // namespace qv
