#include "game/stats_file.h"

#include <algorithm>
#include <charconv>
#include <utility>
#include <vector>

namespace qv {
namespace {

// Far above any count a player reaches, and far below the limit of an int once added up.
constexpr int kMaxCount = 999'999'999;
// A margin is a count of pieces, and a board holds no more cells than this.
constexpr int kMaxMargin = 426;

// The lines of `text` without their ends (CR LF or LF); a last line without one is a line too.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Seven numbers of plain digits, one blank between each, as the writer puts them.
bool ReadFields(std::string_view line, std::array<int, 7>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) {
      if (line.empty() || line.front() != ' ') return false;
      line.remove_prefix(1);
    }
    std::size_t digits = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
    // No leading zeros, so that every count has one way to be written.
    if (digits == 0 || digits > 9 || (digits > 1 && line.front() == '0')) return false;
    std::from_chars(line.data(), line.data() + digits, fields[i]);
    line.remove_prefix(digits);
  }
  return line.empty();
}

StatsReading Refuse(int line, std::string fault) { return {std::nullopt, line, std::move(fault)}; }

}  // namespace

StatsReading ParseStatsFile(std::string_view text) {
  const std::vector<std::string_view> lines = SplitLines(text);
  if (lines.empty() || lines[0] != kStatsHeader) return Refuse(1, "not a statistics file");
  Stats stats;
  int last_key = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    std::array<int, 7> f{};
    if (!ReadFields(lines[i], f)) return Refuse(number, "not seven counts");
    const auto [type, opponent, played, won, lost, drawn, best] = f;
    if (type < 1 || type > kStatsGameTypes) return Refuse(number, "game type out of range");
    if (opponent < 1 || opponent > kOpponents) return Refuse(number, "opponent out of range");
    const int key = type * 10 + opponent;
    if (key <= last_key) return Refuse(number, "row out of order");
    last_key = key;
    if (played < 1 || played > kMaxCount) return Refuse(number, "games played out of range");
    if (static_cast<long long>(won) + lost + drawn != played) {
      return Refuse(number, "won, lost and drawn do not add up");
    }
    if (best > kMaxMargin || (won > 0) != (best > 0)) return Refuse(number, "best margin wrong");
    stats.Row(static_cast<GameType>(type), static_cast<Opponent>(opponent)) = {played, won, lost,
                                                                               drawn, best};
  }
  return {stats, 0, {}};
}

std::string FormatStatsFile(const Stats& stats) {
  std::string text = std::string(kStatsHeader) + "\r\n";
  for (int type = 1; type <= kStatsGameTypes; ++type) {
    for (int opponent = 1; opponent <= kOpponents; ++opponent) {
      const StatsRow& r = stats.Row(static_cast<GameType>(type), static_cast<Opponent>(opponent));
      if (r.played == 0) continue;
      for (int n : {type, opponent, r.played, r.won, r.lost, r.drawn}) {
        text += std::to_string(n) + ' ';
      }
      text += std::to_string(r.best_margin) + "\r\n";
    }
  }
  return text;
}

Opponent OpponentOf(PlayerMode mode, SkillLevel level, bool strong) {
  if (mode == PlayerMode::kTwoPlayerLocal) return Opponent::kTwoPlayers;
  if (mode == PlayerMode::kTwoPlayerRemote) return Opponent::kRemote;
  if (level == SkillLevel::kDeepThought && strong) return Opponent::kDeepThoughtStrong;
  const int n = static_cast<int>(level);
  return n >= 1 && n <= 4 ? static_cast<Opponent>(n) : Opponent::kMostPieces;
}

void CountGame(Stats& stats, GameType type, Opponent opponent, int player1, int player2) {
  StatsRow& r = stats.Row(type, opponent);
  // A count at its limit stays there rather than make a file that would be refused.
  if (r.played >= kMaxCount) return;
  ++r.played;
  if (player1 > player2) {
    ++r.won;
    r.best_margin = std::max(r.best_margin, std::min(player1 - player2, kMaxMargin));
  } else if (player1 < player2) {
    ++r.lost;
  } else {
    ++r.drawn;
  }
}

std::string_view OpponentName(Opponent opponent) {
  switch (opponent) {
    case Opponent::kMostPieces:
      return "Most pieces";
    case Opponent::kRandomMove:
      return "Random move";
    case Opponent::kIntelligent:
      return "Inteligent";
    case Opponent::kDeepThought:
      return "Deep thought";
    case Opponent::kDeepThoughtStrong:
      return "Deep thought, strong";
    case Opponent::kTwoPlayers:
      return "2 Player local";
    case Opponent::kRemote:
      return "2 Player remote";
  }
  return "";
}

}  // namespace qv
