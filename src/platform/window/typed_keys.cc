#include "platform/window/typed_keys.h"

#include "platform/backend.h"
#include "platform/cp437.h"

namespace qv {
namespace {

// The upper half of the code page only: its lower glyphs stand for control codes, and a typed
// arrow must not arrive as Escape.
int Cp437Code(char32_t code) {
  for (int ch = 0x80; ch <= 0xFF; ++ch) {
    if (Cp437ToUnicode(static_cast<std::uint8_t>(ch)) == code) return ch;
  }
  return kNoGlyph;
}

}  // namespace

std::vector<int> TypedKeys(const char* utf8) {
  std::vector<int> keys;
  const auto* s = reinterpret_cast<const unsigned char*>(utf8);
  while (*s) {
    unsigned code = *s++;
    if (code >= 0x80 && code < 0xC0) continue;  // a continuation byte without its lead
    int extra = code >= 0xF0 ? 3 : code >= 0xE0 ? 2 : code >= 0xC0 ? 1 : 0;
    if (extra > 0) code &= 0x3Fu >> extra;
    for (; extra > 0 && (*s & 0xC0) == 0x80; --extra, ++s) code = code << 6 | (*s & 0x3F);
    if (extra > 0) continue;  // cut short
    if (code >= 0x20 && code < 0x7F) {
      keys.push_back(static_cast<int>(code));
    } else if (code >= 0xA0) {
      keys.push_back(Cp437Code(code));
    }
  }
  return keys;
}

int ControlKeyCode(const ControlKey& key) {
  switch (key.name) {
    case ControlKey::kLetter:
      return key.ctrl && !key.alt && key.number >= 0 && key.number < 26 ? key.number + 1 : kNoKey;
    case ControlKey::kBackspace:
      return 8;
    case ControlKey::kTab:
      return 9;
    case ControlKey::kEnter:
      return key.ctrl ? kKeyCtrlEnter : key.shift ? kKeyShiftEnter : 13;
    case ControlKey::kEscape:
      return 27;
    case ControlKey::kUp:
      return kKeyUp;
    case ControlKey::kDown:
      return kKeyDown;
    case ControlKey::kLeft:
      return kKeyLeft;
    case ControlKey::kRight:
      return kKeyRight;
    case ControlKey::kF:
      return key.number >= 1 && key.number <= 12 ? FunctionKey(key.number) : kNoKey;
    case ControlKey::kOther:
      break;
  }
  return kNoKey;
}

}  // namespace qv
