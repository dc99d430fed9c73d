// Any bytes as QUORVINT.GAM and as SAVEGAME.QRV, read the way the game menu's LOAD reads them:
// each reader refuses or gives a game whose recorded moves are all legal; and a game accepted,
// written as QUORVINT.GAM and read back, is the same game, written the same way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/game_record.h"

namespace {

void CheckReadsBack(const qv::GameRecord& game) {
  const std::string text = qv::FormatGameHistory(game);
  const qv::GameFileReading again = qv::ParseGameHistory(text);
  if (!again.game) std::abort();
  if (!(again.game->board == game.board) || again.game->turn_flag != game.turn_flag ||
      again.game->turns != game.turns || qv::FormatGameHistory(*again.game) != text) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const qv::GameFileReading& reading :
       {qv::ParseGameHistory(text), qv::ParseSavedGame(text)}) {
    if (reading.game) {
      CheckReadsBack(*reading.game);
    } else if (reading.fault.empty()) {
      std::abort();  // a refusal always says why
    }
  }
  return 0;
}
