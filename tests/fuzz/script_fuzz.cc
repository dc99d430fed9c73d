// The headless runner's script of any content: read, or refused with a one-line message naming
// the line; a script that is read has its events in time order, none after its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/headless/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  qv::Script script;
  std::string error;
  if (!qv::ParseScript(text, script, error)) {
    if (!error.starts_with("script line ") || error.find('\n') != std::string::npos) std::abort();
    return 0;
  }
  std::int64_t last = 0;
  for (const qv::ScriptEvent& e : script.events) {
    if (e.time < last) std::abort();
    last = e.time;
  }
  if (script.end_time < last) std::abort();
  return 0;
}
