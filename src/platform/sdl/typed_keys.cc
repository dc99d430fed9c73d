/*
 * Decodes UTF-8 in one forward pass and keeps, in typing order, the codes that fit one printable
 * byte.
 */
#include "platform/sdl/typed_keys.h"

namespace qv {

std::vector<int> TypedKeys(const char* utf8) {
  std::vector<int> keys;
  const auto* s = reinterpret_cast<const unsigned char*>(utf8);
  while (*s) {
    unsigned code = *s++;
    if (code >= 0x80 && code < 0xC0) continue;  // a continuation byte without its lead
    int extra = code >= 0xF0 ? 3 : code >= 0xE0 ? 2 : code >= 0xC0 ? 1 : 0;
    if (extra > 0) code &= 0x3Fu >> extra;
    // The closing zero is no continuation byte, so a cut sequence stops there. C3 A9 gives 3, then
    // 0xE9.
    for (; extra > 0 && (*s & 0xC0) == 0x80; --extra, ++s) code = code << 6 | (*s & 0x3F);
    if (extra > 0) continue;  // cut short
    if ((code >= 0x20 && code < 0x7F) || (code >= 0xA0 && code <= 0xFF)) {
      keys.push_back(static_cast<int>(code));
    }
  }
  return keys;
}

}  // namespace qv
