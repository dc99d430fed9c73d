#pragma once
// QUORVINT.STA, the games counted over all runs: for each game type and opponent the games
// played, won, lost and drawn, and the best margin of a win. Pure functions of the text and of
// the counts; the game menu shows them and the end of a game adds to them.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "game/game.h"

namespace qv {

inline constexpr const char* kStatsFile = "QUORVINT.STA";
// Where a damaged QUORVINT.STA is kept when the counts start again.
inline constexpr const char* kDamagedStatsFile = "QUORVINT.STA.bad";
// The first line: the format and its version.
inline constexpr std::string_view kStatsHeader = "QUORVINT.STA 1";

// Whom player 1 played: a skill level of the computer (1 to 4, and "Deep thought" with --strong
// as one of its own, 5), a second player on the same mouse (6), or across a broker (7).
enum class Opponent : int {
  kMostPieces = 1,
  kRandomMove,
  kIntelligent,
  kDeepThought,
  kDeepThoughtStrong,
  kTwoPlayers,
  kRemote
};
inline constexpr int kOpponents = 7;
inline constexpr int kStatsGameTypes = 3;

struct StatsRow {
  int played = 0;
  int won = 0;
  int lost = 0;
  int drawn = 0;
  int best_margin = 0;  // pieces more than the other side in the widest win; 0 without a win

  bool operator==(const StatsRow&) const = default;
};

struct Stats {
  // By game type (Standard first), then by opponent (kMostPieces first).
  std::array<std::array<StatsRow, kOpponents>, kStatsGameTypes> rows{};

  StatsRow& Row(GameType type, Opponent opponent) {
    return rows[static_cast<std::size_t>(type) - 1][static_cast<std::size_t>(opponent) - 1];
  }
  const StatsRow& Row(GameType type, Opponent opponent) const {
    return rows[static_cast<std::size_t>(type) - 1][static_cast<std::size_t>(opponent) - 1];
  }
  bool operator==(const Stats&) const = default;
};

// The text taken apart: the counts, or the line (1-based) at fault and what is wrong there.
struct StatsReading {
  std::optional<Stats> stats;
  int line = 0;
  std::string fault;
};

// Any bytes: counts that FormatStatsFile writes back the same, or a refusal with its reason.
StatsReading ParseStatsFile(std::string_view text);
// The header, then a line for each row with a game played, in the order of Stats::rows.
std::string FormatStatsFile(const Stats& stats);

// Whom player 1 plays in a game of these settings; `strong` when "Deep thought" searches longer
// (--strong).
Opponent OpponentOf(PlayerMode mode, SkillLevel level, bool strong);

// A game ended with these pieces, counted from player 1's side.
void CountGame(Stats& stats, GameType type, Opponent opponent, int player1, int player2);

// The opponent's name as the statistics window shows it.
std::string_view OpponentName(Opponent opponent);

}  // namespace qv
