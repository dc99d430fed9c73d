// Any bytes as QUORVINT.STA, read as the end of a game and STATS read it: the reader refuses with
// a line and a reason, or gives counts that add up and that, written and read back, are the same
// counts written the same way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/stats_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const qv::StatsReading reading = qv::ParseStatsFile(text);
  if (!reading.stats) {
    if (reading.fault.empty() || reading.line < 1) std::abort();
    return 0;
  }
  for (const auto& type : reading.stats->rows) {
    for (const qv::StatsRow& r : type) {
      if (r.won + r.lost + r.drawn != r.played || (r.won > 0) != (r.best_margin > 0)) std::abort();
    }
  }
  const std::string written = qv::FormatStatsFile(*reading.stats);
  const qv::StatsReading again = qv::ParseStatsFile(written);
  if (!again.stats || !(*again.stats == *reading.stats)) std::abort();
  if (qv::FormatStatsFile(*again.stats) != written) std::abort();
  return 0;
}
