#include "game/settings_file.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/conversions.h"
#include "platform/files.h"

namespace qv {
namespace {

void PutWord(SettingsRecord& record, int offset, int value) {
  auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
  record[offset] = static_cast<std::uint8_t>(v & 0xFF);
  record[offset + 1] = static_cast<std::uint8_t>(v >> 8);
}

int GetWord(const SettingsRecord& record, int offset) {
  return static_cast<std::int16_t>(record[offset] | record[offset + 1] << 8);
}

}  // namespace

SettingsRecord MakeSettingsRecord(const Settings& s) {
  SettingsRecord record{};
  PutWord(record, 0, static_cast<int>(s.game_type));
  PutWord(record, 2, static_cast<int>(s.player_mode));
  PutWord(record, 4, static_cast<int>(s.skill_level));
  PutWord(record, 6, s.first_mover);
  PutWord(record, 8, s.time_limit);
  std::string name = s.layout_name.substr(0, 12);
  name.resize(12, ' ');
  for (int i = 0; i < 12; ++i) record[10 + i] = static_cast<std::uint8_t>(name[i]);
  PutWord(record, 22, s.wrap_rule);
  return record;
}

void ApplySettingsRecord(const SettingsRecord& record, Settings& s) {
  // A damaged record must not leave a value that the menus cannot show or step back from: each
  // setting outside its range counts as its default, and is then written back as that.
  const auto in_range = [](int value, int last) { return value >= 1 && value <= last ? value : 1; };
  s.game_type = static_cast<GameType>(in_range(GetWord(record, 0), kGameTypes));
  s.player_mode = static_cast<PlayerMode>(in_range(GetWord(record, 2), kPlayerModes));
  s.skill_level = static_cast<SkillLevel>(in_range(GetWord(record, 4), kSkillLevels));
  // Flags are toggled bitwise: anything but 0 and -1 would toggle between two "true" values.
  s.first_mover = AsFlag(IsSet(GetWord(record, 6)));
  s.time_limit = std::max(GetWord(record, 8), 0);  // a limit below 0 would end every turn at once
  // The name ends at its first NUL byte, as in a record cut short inside it.
  std::string name(record.begin() + 10, record.begin() + 22);
  name.resize(std::min(name.find('\0'), name.size()));
  s.layout_name = TrimTrailingBlanks(name);
  s.wrap_rule = GetWord(record, 22);
  // assign() rather than "=": g++ 12 warns falsely (-Wrestrict) about the short literal here.
  if (s.layout_name.empty()) s.layout_name.assign(1, '1');
}

void ReadColorDefaults(Game& game) {
  RandomAccessFile file(game.platform.errors());
  Settings& s = game.settings;
  // A file that cannot be opened has been reported once; its values read as 0.
  if (file.Open(kColorFile)) {
    s.player1_color = file.ReadWord(1);
    s.player2_color = file.ReadWord(3);
    s.grid_color = file.ReadWord(5);
    file.Close();
  } else {
    s.player1_color = s.player2_color = s.grid_color = 0;
  }
  if (s.player1_color == 0) s.player1_color = 10;
  if (s.player2_color == 0) s.player2_color = 12;
}

void ReadSettingsRecord(Game& game) {
  RandomAccessFile file(game.platform.errors());
  std::vector<std::uint8_t> bytes;
  if (file.Open(kTempSaveFile, kSettingsRecordLength)) bytes = file.Read(1);
  file.Close();
  SettingsRecord record{};
  for (size_t i = 0; i < record.size() && i < bytes.size(); ++i) record[i] = bytes[i];
  ApplySettingsRecord(record, game.settings);
}

void WriteSettingsRecord(Game& game) {
  game.settings.error_flag = kFalse;
  RandomAccessFile file(game.platform.errors());
  file.Open(kTempSaveFile, kSettingsRecordLength);
  if (IsSet(game.settings.error_flag)) return;
  SettingsRecord record = MakeSettingsRecord(game.settings);
  file.Write(1, record);
  file.Close();
}

}  // namespace qv
