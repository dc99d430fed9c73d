/*
 * Translates between key names and key codes in both directions. One table serves the special keys
 * both ways, function keys are worked out from their number, and what remains is a single
 * character standing for itself.
 */
#include "platform/key_names.h"

#include <array>

#include "platform/backend.h"

namespace qv {
namespace {

struct NamedKey {
  std::string_view name;
  int code;
};

constexpr std::array<NamedKey, 11> kNamedKeys = {{
    {"Enter", 13},
    {"Escape", 27},
    {"Backspace", 8},
    {"Tab", 9},
    {"Space", ' '},
    {"Up", kKeyUp},
    {"Down", kKeyDown},
    {"Left", kKeyLeft},
    {"Right", kKeyRight},
    {"Shift+Enter", kKeyShiftEnter},
    {"Ctrl+Enter", kKeyCtrlEnter},
}};

}  // namespace

int KeyByName(std::string_view name) {
  for (const NamedKey& k : kNamedKeys) {
    if (name == k.name) return k.code;
  }
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F' && name[1] >= '1' && name[1] <= '9') {
    // "F5" gives 5 and "F12" gives 10 + 2 = 12. "F13" gives 0 and drops through to kNoKey, while a
    // lone "F" is too short for this branch and is the letter.
    const int n = name.size() == 2                                     ? name[1] - '0'
                  : name[1] == '1' && name[2] >= '0' && name[2] <= '2' ? 10 + name[2] - '0'
                                                                       : 0;
    if (n != 0) return FunctionKey(n);
  }
  // Without the cast a byte above 127 could become a negative code.
  if (name.size() == 1) return static_cast<unsigned char>(name[0]);
  return kNoKey;
}

std::string KeyName(int key) {
  // The table comes first, so a blank is written as "Space"; as a bare character it would vanish
  // when the script is split into words.
  for (const NamedKey& k : kNamedKeys) {
    if (key == k.code) return std::string(k.name);
  }
  if (const int n = FunctionKeyNumber(key); n != 0) return "F" + std::to_string(n);
  if (key > ' ' && key < 127 && key != '#') return std::string(1, static_cast<char>(key));
  return {};
}

}  // namespace qv
