// The color defaults file and the settings record of any content and length, read as start-up
// reads them; what they give, written back as the options menu and QUIT write it, reads back the
// same. The first byte of the input is the length of the color file (mod 16), the next bytes
// are its content, and the rest is the settings file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "game/settings_file.h"
#include "menus/options.h"
#include "support/fuzz_support.h"

namespace {

bool SameKeptSettings(const qv::Settings& a, const qv::Settings& b) {
  return a.game_type == b.game_type && a.player_mode == b.player_mode &&
         a.skill_level == b.skill_level && a.first_mover == b.first_mover &&
         a.time_limit == b.time_limit && a.layout_name == b.layout_name &&
         a.wrap_rule == b.wrap_rule && a.player1_color == b.player1_color &&
         a.player2_color == b.player2_color && a.grid_color == b.grid_color;
}

void ReadBoth(qv::Game& game) {
  qv::ReadColorDefaults(game);
  qv::ReadSettingsRecord(game);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qv::fuzz::ClearScratchDirectory();
  const std::string_view input = qv::fuzz::AsText(data, size);
  if (!input.empty()) {
    const std::size_t colors = std::min<std::size_t>(input[0] & 15, input.size() - 1);
    qv::fuzz::WriteFile(qv::kColorFile, input.substr(1, colors));
    qv::fuzz::WriteFile(qv::kTempSaveFile, input.substr(1 + colors));
  }
  qv::fuzz::QuietGame first;
  ReadBoth(*first.game);
  const qv::Settings& s = first.game->settings;
  // Zeros and an empty name have their defaults; the name is never longer than the record's.
  if (static_cast<int>(s.game_type) == 0 || static_cast<int>(s.player_mode) == 0 ||
      static_cast<int>(s.skill_level) == 0) {
    std::abort();
  }
  if (s.player1_color == 0 || s.player2_color == 0) std::abort();
  if (s.layout_name.empty() || s.layout_name.size() > 12 || s.layout_name[0] == '\0') std::abort();
  if (s.error_flag) std::abort();  // missing, short or long files are no error

  qv::WriteSettingsRecord(*first.game);
  if (!qv::SaveColorDefaults(*first.game)) std::abort();
  qv::fuzz::QuietGame second;
  ReadBoth(*second.game);
  if (!SameKeptSettings(s, second.game->settings)) std::abort();
  return 0;
}
