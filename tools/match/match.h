#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "board/board.h"

namespace qv::match {

// The players: the original's four choosers, fed a gain table as the computer player feeds them,
// and the searching engine.
enum class Player { kMost, kRandom, kIntelligent, kDeep, kSearch };
std::optional<Player> PlayerNamed(const std::string& name);

struct MatchOptions {
  Player a = Player::kSearch;
  Player b = Player::kDeep;
  int games = 2;
  GameType game_type = GameType::kStandard;
  bool wrap_rule = false;
  int layout = 1;               // internal layout number
  std::int64_t budget_ms = 20;  // the search's time per move, unless a node budget is given
  std::uint64_t nodes = 0;      // the search's nodes per move; 0: the time budget rules
  std::uint32_t seed = 1;       // the random choosers' sequences derive from it and the game
  // A side's own time per move (A search:MS), in place of budget_ms; 0: budget_ms.
  std::int64_t a_budget_ms = 0;
  std::int64_t b_budget_ms = 0;
  bool help = false;  // --help: the usage is wanted, and nothing else was read
  // The searches' clock in microseconds; a steady clock when empty (as SearchLimits::clock_us).
  std::function<std::int64_t()> clock_us;
};

// Reads the command line (without the program name); nullopt and a reason for anything it cannot
// use. An option's value is the next argument or follows '=' (--games 6, --games=6).
std::optional<MatchOptions> ParseArguments(const std::vector<std::string>& args,
                                           std::string& error);
extern const char kUsage[];

struct GameRecord {
  int a_pieces = 0;
  int b_pieces = 0;
  int turns = 0;  // moves made
};

struct MatchTotals {
  int wins = 0;  // of A
  int draws = 0;
  int losses = 0;
  std::uint64_t search_nodes = 0;  // of both sides
  std::uint64_t a_search_nodes = 0;
  std::uint64_t b_search_nodes = 0;
  double search_seconds = 0;
  int Games() const { return wins + draws + losses; }
  double Score() const;  // A's score rate, a draw counting half
  // The 95% interval of the score rate by the normal approximation over the games' outcomes.
  double Margin() const;
};

// Plays game `index` (0-based) of a match: A has player 1's pieces in the even games.
GameRecord PlayGame(const MatchOptions& options, int index, MatchTotals& totals);

// Plays the whole match; `after_game` is told of every game as it ends.
MatchTotals RunMatch(const MatchOptions& options,
                     const std::function<void(int index, const GameRecord&, const MatchTotals&)>&
                         after_game = nullptr);

// The summary lines; the last is "result wins=W draws=D losses=L score=S".
std::string Summary(const MatchOptions& options, const MatchTotals& totals);

}  // namespace qv::match
