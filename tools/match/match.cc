/*
 * Plays a series of games between two move choosers and reports the score with its uncertainty.
 * ParseArguments turns the command line into MatchOptions, which the rest only reads. RunMatch
 * owns one searcher for each side and calls PlayGame for each index; PlayGame asks Choose for
 * moves in turn and applies them until both sides in succession have none. One MatchTotals travels
 * through all of this, gathering search effort in Choose and results at the end of each game, and
 * Summary formats it.
 */
#include "tools/match/match.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

#include "board/choosers.h"
#include "board/layouts.h"
#include "board/rules.h"
#include "engine/plane_moves.h"
#include "engine/search.h"

namespace qv::match {

// The limits and defaults quoted here are kept by hand: the limits are enforced by the table in
// ParseArguments and the defaults are set in MatchOptions, so a change there needs one here too.
const char kUsage[] =
    "usage: quorvinta-match A B [--games N] [--type 1|2|3] [--wrap] [--budget-ms MS]\n"
    "                       [--nodes N] [--seed S] [--layout N]\n"
    "  A, B: most, random, intelligent, deep or search; search:MS searches MS ms a\n"
    "        move whatever --budget-ms says, so that the two sides can differ\n"
    "  --games N      games to play, colors alternating (default 2)\n"
    "  --type T       1 Standard, 2 Multi level interactive, 3 \"3 Level\" (default 1)\n"
    "  --wrap         play with the wrap rule\n"
    "  --budget-ms MS the search's time per move (default 20)\n"
    "  --nodes N      the search's nodes per move instead: the games repeat exactly\n"
    "  --seed S       seed of the random choosers (default 1)\n"
    "  --layout N     internal start layout (default 1; 2 exists for Standard)\n"
    "  --help         this text\n"
    "An option's value may follow it as the next argument or after '=' (--games=10).\n";

// Names match exactly, including case. kPlayerNames below is the reverse mapping, so a new player
// has to be entered in both.
std::optional<Player> PlayerNamed(const std::string& name) {
  if (name == "most") return Player::kMost;
  if (name == "random") return Player::kRandom;
  if (name == "intelligent") return Player::kIntelligent;
  if (name == "deep") return Player::kDeep;
  if (name == "search") return Player::kSearch;
  return std::nullopt;
}

namespace {

// One hour. Choose multiplies it by 1000 to get microseconds, and the 3,600,000,000 that gives
// needs more than 32 bits.
constexpr std::int64_t kMaxBudgetMs = 3600000;

// A whole decimal number within [low, high], nothing else.
std::optional<long long> NumberIn(const std::string& text, long long low, long long high) {
  // Eighteen digits stay below 10^18, which a long long holds, so the loop below cannot overflow
  // before the range is checked. Leading zeros count towards the length.
  if (text.empty() || text.size() > 18) return std::nullopt;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

// A side: a player's name, and for the search an own time per move after a colon.
bool ParseSide(const std::string& text, Player& player, std::int64_t& budget_ms,
               std::string& error) {
  const std::size_t colon = text.find(':');
  // Without a colon, find gives npos and substr takes the whole text.
  const std::string name = text.substr(0, colon);
  const auto named = PlayerNamed(name);
  if (!named) {
    error = "unknown player " + text;
    return false;
  }
  player = *named;
  // budget_ms stays as the caller set it, 0, which later means the common --budget-ms.
  if (colon == std::string::npos) return true;
  if (player != Player::kSearch) {
    error = "only the search takes a time per move: " + text;
    return false;
  }
  // The lowest value is 1 because 0 stands for no time of its own. "search:" leaves an empty
  // string, which NumberIn refuses.
  const auto ms = NumberIn(text.substr(colon + 1), 1, kMaxBudgetMs);
  if (!ms) {
    error = "bad time per move in " + text;
    return false;
  }
  budget_ms = *ms;
  return true;
}

// Indexed by the value of Player, so the order must be that of the enum.
const char* const kPlayerNames[] = {"most", "random", "intelligent", "deep", "search"};

// Gives back the form ParseSide reads, such as "search:50", or the bare name when the side has no
// time of its own.
std::string SideName(Player player, std::int64_t budget_ms) {
  std::string name = kPlayerNames[static_cast<int>(player)];
  if (budget_ms > 0) name += ":" + std::to_string(budget_ms);
  return name;
}

}  // namespace

// Names and options may come in any order, so the checks that involve more than one of them wait
// until the loop is done. On failure the half-filled options are dropped and only the error is
// left.
std::optional<MatchOptions> ParseArguments(const std::vector<std::string>& args,
                                           std::string& error) {
  MatchOptions options;
  // --help anywhere asks for the usage alone, whatever else the line holds.
  for (const std::string& arg : args) {
    // This runs before any parsing, so "--games --help" gives the usage and not a complaint about
    // a missing value.
    if (arg == "--help") {
      options.help = true;
      return options;
    }
  }
  std::vector<std::string> players;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // No player's name begins with '-', so whatever does is an option.
    if (arg.empty() || arg[0] != '-') {
      players.push_back(arg);
      continue;
    }
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    // Only "--help=..." can still get here under that name, and it fails just below, so past that
    // check the option is --wrap.
    if (name == "--wrap" || name == "--help") {
      if (equals != std::string::npos) {  // --help alone was taken above
        error = name + " takes no value";
        return std::nullopt;
      }
      options.wrap_rule = true;
      continue;
    }
    struct Numeric {
      const char* name;
      long long low;
      long long high;
    };
    // The bounds also make the casts below lossless: 4294967295 is the largest 32-bit seed. A new
    // row needs its own branch in the chain below, or its value would end up in layout.
    static const Numeric kNumeric[] = {
        {"--games", 1, 1000000},          {"--type", 1, 3},
        {"--budget-ms", 1, kMaxBudgetMs}, {"--nodes", 1, 1000000000000LL},
        {"--seed", 0, 4294967295LL},      {"--layout", 1, 2},
    };
    const Numeric* option = nullptr;
    for (const Numeric& o : kNumeric) {
      if (name == o.name) option = &o;
    }
    if (option == nullptr) {
      error = "unknown option " + name;
      return std::nullopt;
    }
    std::string value;
    if (equals != std::string::npos) {
      // "--games=" gives an empty value, which NumberIn refuses.
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
      // Only a following "--" counts as the next option, so "--games -5" takes "-5" as the value
      // and reports it as bad. The increment keeps the loop from reading the value again as a
      // player.
      value = args[++i];
    } else {
      error = name + " needs a value";
      return std::nullopt;
    }
    const std::optional<long long> n = NumberIn(value, option->low, option->high);
    if (!n) {
      error = "bad value for " + name + ": " + value;
      return std::nullopt;
    }
    if (name == "--games") {
      options.games = static_cast<int>(*n);
    } else if (name == "--type") {
      options.game_type = static_cast<GameType>(*n);
    } else if (name == "--budget-ms") {
      options.budget_ms = *n;
    } else if (name == "--nodes") {
      options.nodes = static_cast<std::uint64_t>(*n);
    } else if (name == "--seed") {
      options.seed = static_cast<std::uint32_t>(*n);
    } else {
      options.layout = static_cast<int>(*n);
    }
  }
  if (players.size() != 2) {
    error = "two players are needed";
    return std::nullopt;
  }
  if (!ParseSide(players[0], options.a, options.a_budget_ms, error) ||
      !ParseSide(players[1], options.b, options.b_budget_ms, error)) {
    return std::nullopt;
  }
  // Choose lets a node budget override any time, so a side's own time would be ignored without a
  // word.
  if (options.nodes > 0 && (options.a_budget_ms > 0 || options.b_budget_ms > 0)) {
    error = "--nodes and a side's own time per move do not go together";
    return std::nullopt;
  }
  // Checked here because --type may follow --layout on the line.
  if (options.layout == 2 && options.game_type != GameType::kStandard) {
    error = "layout 2 exists for the Standard game only";
    return std::nullopt;
  }
  return options;
}

double MatchTotals::Score() const { return Games() == 0 ? 0.0 : (wins + 0.5 * draws) / Games(); }

// Uses the sample variance, dividing by n - 1. With 6 wins, 2 draws and 2 losses the score is 0.7,
// the variance 1.6 / 9 = 0.178 and the margin 1.96 * sqrt(0.0178) = 0.261. When all games end
// alike the margin is 0.
double MatchTotals::Margin() const {
  const int n = Games();
  // One game has no sample variance; a margin of 1 makes the interval in Summary the full 0 to 1.
  if (n < 2) return 1.0;
  const double s = Score();
  const double variance =
      (wins * (1 - s) * (1 - s) + draws * (0.5 - s) * (0.5 - s) + losses * s * s) / (n - 1);
  return 1.96 * std::sqrt(variance / n);
}

namespace {

// Lives for one game. The generator is the side's own, so the draws of one side do not shift the
// other's; the searcher is borrowed and must outlive the game.
struct Side {
  Player player;
  bool is_a;
  std::int64_t budget_ms;  // the search's time per move
  std::mt19937 random;
  engine::Searcher* searcher;
};

// The move of one side, or nullopt when it has none.
std::optional<CellRef> Choose(Side& side, const Board& board, const RuleInputs& rules,
                              const MatchOptions& options, MatchTotals& totals) {
  if (side.player == Player::kSearch) {
    engine::SearchLimits limits;
    // With a node budget no time limit is set, so the speed of the machine does not enter into the
    // limits.
    if (options.nodes > 0) {
      limits.max_nodes = options.nodes;
    } else {
      limits.time_us = side.budget_ms * 1000;
      limits.clock_us = options.clock_us;
    }
    const engine::Position position =
        engine::FromBoard(board, rules.game_type, rules.wrap_rule, rules.player1_to_move);
    // Search time is measured with the real steady clock even when options.clock_us supplies
    // another one for the limits.
    const auto start = std::chrono::steady_clock::now();
    const engine::SearchResult result = side.searcher->Run(position, limits);
    totals.search_seconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    totals.search_nodes += result.nodes;
    (side.is_a ? totals.a_search_nodes : totals.b_search_nodes) += result.nodes;
    if (result.move.IsPass()) return std::nullopt;
    return engine::ToCellRef(result.move);
  }
  const GainTable gains = FillGainTable(board, rules);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  // Captures locals by reference, so it must not be kept beyond this call.
  const RandomSource random = [&side, &uniform] { return uniform(side.random); };
  CellRef cell;
  switch (side.player) {
    case Player::kMost:
      cell = ChooseMostPieces(gains);
      break;
    case Player::kRandom:
      cell = ChooseRandomMove(gains, random);
      break;
    default:  // "Inteligent" and "Deep thought" play by the same rule
      cell = ChoosePositionalMove(gains, rules.game_type, random);
      break;
  }
  // A zero coordinate is the choosers' sign for no move; the search signals the same with a pass.
  if (cell.x == 0 || cell.y == 0) return std::nullopt;
  return cell;
}

}  // namespace

// Adds this game's result to totals, which already hold the games before it. The searchers may
// carry tables over from earlier games.
GameRecord PlayGame(const MatchOptions& options, int index, MatchTotals& totals,
                    engine::Searcher& searcher_a, engine::Searcher& searcher_b) {
  std::string layout_name = std::to_string(options.layout);
  StartPosition start;
  Board board;
  SetUpStartPosition(layout_name, options.game_type, nullptr, start, board);

  // Distinct sequences for every game and side, the same for every run of the match.
  std::seed_seq seed_a{options.seed, static_cast<std::uint32_t>(index), 1u};
  // The last number, 1 or 2, separates the sides: without it, two random players would draw the
  // same sequence.
  std::seed_seq seed_b{options.seed, static_cast<std::uint32_t>(index), 2u};
  Side a{options.a, true, options.a_budget_ms > 0 ? options.a_budget_ms : options.budget_ms,
         std::mt19937(seed_a), &searcher_a};
  Side b{options.b, false, options.b_budget_ms > 0 ? options.b_budget_ms : options.budget_ms,
         std::mt19937(seed_b), &searcher_b};
  const bool a_is_player1 = index % 2 == 0;

  GameRecord record;
  RuleInputs rules{true, options.wrap_rule, options.game_type};
  // Counts turns without a move in a row, since any move sets it back to 0. Two mean that neither
  // side can move on the same board.
  int forfeits = 0;
  while (forfeits < 2) {
    // In game index 1, a_is_player1 is false: while player 1 is to move the comparison fails and B
    // moves, then it holds and A moves.
    Side& mover = rules.player1_to_move == a_is_player1 ? a : b;
    const std::optional<CellRef> move = Choose(mover, board, rules, options, totals);
    if (move) {
      // An illegal move means that chooser and rules disagree, so the whole process ends before
      // the game can count in the totals.
      if (!MakeMove(board, *move, rules).made) {
        std::fprintf(stderr, "quorvinta-match: an illegal move %d,%d,%d in game %d\n", move->x,
                     move->y, move->level, index + 1);
        std::abort();
      }
      forfeits = 0;
      ++record.turns;
    } else {
      ++forfeits;
    }
    // The turn passes after a forfeit too, so the other side gets its chance before the game ends.
    rules.player1_to_move = !rules.player1_to_move;
  }
  const PieceCounts counts = CountPieces(board, options.game_type);
  // Counts come by player number and are turned back into A and B, since the colors alternate
  // between games.
  record.a_pieces = a_is_player1 ? counts.player1 : counts.player2;
  record.b_pieces = a_is_player1 ? counts.player2 : counts.player1;
  if (record.a_pieces > record.b_pieces) {
    ++totals.wins;
  } else if (record.a_pieces < record.b_pieces) {
    ++totals.losses;
  } else {
    ++totals.draws;
  }
  return record;
}

// Makes new searchers for this one game, so nothing carries over from another. RunMatch uses the
// longer overload to keep its tables.
GameRecord PlayGame(const MatchOptions& options, int index, MatchTotals& totals) {
  engine::Searcher a;
  engine::Searcher b;
  return PlayGame(options, index, totals, a, b);
}

MatchTotals RunMatch(
    const MatchOptions& options,
    const std::function<void(int index, const GameRecord&, const MatchTotals&)>& after_game) {
  MatchTotals totals;
  // Each search ages out what the one before it left, so sharing the tables between moves and
  // games changes no result.
  engine::Searcher searcher_a(options.a == Player::kSearch ? engine::Searcher::kDefaultTableBits
                                                           : 1);
  // A side that does not search still needs a searcher to pass by reference, so it gets one with a
  // size of 1 instead of the default. Two searching sides have separate tables and cannot profit
  // from each other's work.
  engine::Searcher searcher_b(options.b == Player::kSearch ? engine::Searcher::kDefaultTableBits
                                                           : 1);
  for (int i = 0; i < options.games; ++i) {
    const GameRecord record = PlayGame(options, i, totals, searcher_a, searcher_b);
    // Skipped when no callback was given. The totals it receives already include this game.
    if (after_game) after_game(i, record, totals);
  }
  return totals;
}

// Builds the text line by line through one buffer; snprintf cuts a line that would not fit and
// does not write past the end.
std::string Summary(const MatchOptions& options, const MatchTotals& totals) {
  char text[512];
  std::string out;
  const double s = totals.Score();
  const double m = totals.Margin();
  std::snprintf(text, sizeof text, "%s against %s, game type %d%s, %d games\n",
                SideName(options.a, options.a_budget_ms).c_str(),
                SideName(options.b, options.b_budget_ms).c_str(),
                static_cast<int>(options.game_type), options.wrap_rule ? " with the wrap rule" : "",
                totals.Games());
  out += text;
  std::snprintf(text, sizeof text, "wins %d, draws %d, losses %d\n", totals.wins, totals.draws,
                totals.losses);
  out += text;
  // The normal approximation can reach beyond the possible scores, so the ends are clamped: 0.9
  // with a margin of 0.2 prints 0.700..1.000.
  std::snprintf(text, sizeof text, "score %.3f, 95%% interval %.3f..%.3f\n", s,
                std::max(0.0, s - m), std::min(1.0, s + m));
  out += text;
  // Left out when neither side searched. The rate is printed as 0 when no time was measured, which
  // avoids a division by zero.
  if (totals.search_nodes > 0) {
    std::snprintf(
        text, sizeof text, "search: %llu nodes in %.2f s, %.2f M nodes/s\n",
        static_cast<unsigned long long>(totals.search_nodes), totals.search_seconds,
        totals.search_seconds > 0 ? totals.search_nodes / totals.search_seconds / 1e6 : 0.0);
    out += text;
    out += engine::WideAvailable() ? "engine: 256-bit vectors\n" : "engine: one word at a time\n";
  }
  std::snprintf(text, sizeof text, "result wins=%d draws=%d losses=%d score=%.3f\n", totals.wins,
                totals.draws, totals.losses, s);
  out += text;
  return out;
}

}  // namespace qv::match
