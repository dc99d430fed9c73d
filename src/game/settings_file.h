#pragma once
// The two small files that keep settings between runs: the color defaults (three 16-bit words)
// and the temporary save holding the 24-byte settings record.

#include <array>
#include <cstdint>

#include "game/game.h"

namespace qv {

inline constexpr const char* kColorFile = "QUORVINT.CLR";
inline constexpr const char* kTempSaveFile = "QUORVINT.TMP";
inline constexpr int kSettingsRecordLength = 24;

using SettingsRecord = std::array<std::uint8_t, kSettingsRecordLength>;

// The record of the seven settings that survive a run: game type, player mode, skill level,
// first mover, time limit (16-bit little-endian each), the layout name padded with blanks or
// cut to 12 characters, the wrap rule.
SettingsRecord MakeSettingsRecord(const Settings& settings);
// Takes the record into the settings, with the defaults for zeros, for values out of range and
// for an empty name (the name ends at a NUL byte).
void ApplySettingsRecord(const SettingsRecord& record, Settings& settings);

// Start-up's reading of both files; errors are reported and the defaults stay.
void ReadColorDefaults(Game& game);
void ReadSettingsRecord(Game& game);
// Quit's writing of the settings record; nothing is written when the file cannot be opened.
void WriteSettingsRecord(Game& game);

}  // namespace qv
