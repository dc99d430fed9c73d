// Any bytes as QUORVINT.AID, read as start-up reads it: whatever it reads as, the writer's text
// for that reads back the same, and only a text of the two lines with "AIDS ON" turns the aids on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/aids_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const bool on = qv::ParseAidsFile(text);
  if (qv::ParseAidsFile(qv::FormatAidsFile(on)) != on) std::abort();
  if (on && !text.starts_with(qv::kAidsHeader)) std::abort();
  return 0;
}
