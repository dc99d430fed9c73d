/*
 * Plays a series of games between two move choosers, A and B, and reports the result from A's
 * side. ParseArguments turns the command line into MatchOptions; RunMatch plays the games one
 * after another through PlayGame, which asks Choose for each move and applies it to the board. One
 * MatchTotals runs through all of this: Choose adds the search's time and nodes, PlayGame adds the
 * outcome, and Summary formats the sums at the end.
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
#include "engine/search.h"

namespace qv::match {

const char kUsage[] =
    "usage: quorvinta-match A B [--games N] [--type 1|2|3] [--wrap] [--budget-ms MS]\n"
    "                       [--nodes N] [--seed S] [--layout N]\n"
    "  A, B: most, random, intelligent, deep or search\n"
    "  --games N      games to play, colors alternating (default 2)\n"
    "  --type T       1 Standard, 2 Multi level interactive, 3 \"3 Level\" (default 1)\n"
    "  --wrap         play with the wrap rule\n"
    "  --budget-ms MS the search's time per move (default 20)\n"
    "  --nodes N      the search's nodes per move instead: the games repeat exactly\n"
    "  --seed S       seed of the random choosers (default 1)\n"
    "  --layout N     internal start layout (default 1; 2 exists for Standard)\n";

std::optional<Player> PlayerNamed(const std::string& name) {
  if (name == "most") return Player::kMost;
  if (name == "random") return Player::kRandom;
  if (name == "intelligent") return Player::kIntelligent;
  if (name == "deep") return Player::kDeep;
  if (name == "search") return Player::kSearch;
  return std::nullopt;
}

namespace {

// A whole decimal number within [low, high], nothing else.
std::optional<long long> NumberIn(const std::string& text, long long low, long long high) {
  // At most 18 digits keeps the value below 10^18, so the multiplication below cannot overflow a
  // long long. A sign is not a digit, so "-5" is refused as well.
  if (text.empty() || text.size() > 18) return std::nullopt;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

}  // namespace

// Returns nullopt with the reason in error at the first problem found; on success error is left as
// it was.
std::optional<MatchOptions> ParseArguments(const std::vector<std::string>& args,
                                           std::string& error) {
  MatchOptions options;
  std::vector<std::string> players;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--wrap") {
      options.wrap_rule = true;
      continue;
    }
    // rfind from position 0 tests the prefix alone. A word with a single dash therefore counts as
    // a player name and is refused further down as unknown.
    if (arg.rfind("--", 0) != 0) {
      players.push_back(arg);
      continue;
    }
    if (i + 1 >= args.size()) {
      error = arg + " needs a value";
      return std::nullopt;
    }
    // The next word is taken as the value whatever it looks like: "--games --wrap" fails with a
    // bad value and does not switch the wrap rule on.
    const std::string& value = args[++i];
    // Stays empty when NumberIn refuses the text, so the one check after the chain serves every
    // option that takes a value.
    std::optional<long long> n;
    if (arg == "--games") {
      if ((n = NumberIn(value, 1, 1000000))) options.games = static_cast<int>(*n);
    } else if (arg == "--type") {
      if ((n = NumberIn(value, 1, 3))) options.game_type = static_cast<GameType>(*n);
    } else if (arg == "--budget-ms") {
      if ((n = NumberIn(value, 1, 3600000))) options.budget_ms = *n;
    } else if (arg == "--nodes") {
      // The lower bound is 1 because Choose reads 0 as no node limit.
      if ((n = NumberIn(value, 1, 1000000000000LL))) options.nodes = static_cast<std::uint64_t>(*n);
    } else if (arg == "--seed") {
      // The condition tests whether a number came back, not its value, so seed 0 is accepted. The
      // upper bound is the largest 32-bit value, so the cast loses nothing.
      if ((n = NumberIn(value, 0, 4294967295LL))) options.seed = static_cast<std::uint32_t>(*n);
    } else if (arg == "--layout") {
      if ((n = NumberIn(value, 1, 2))) options.layout = static_cast<int>(*n);
    } else {
      error = "unknown option " + arg;
      return std::nullopt;
    }
    if (!n) {
      error = "bad value for " + arg + ": " + value;
      return std::nullopt;
    }
  }
  if (players.size() != 2) {
    error = "two players are needed";
    return std::nullopt;
  }
  const auto a = PlayerNamed(players[0]);
  const auto b = PlayerNamed(players[1]);
  if (!a || !b) {
    // When both names are unknown, the first is reported.
    error = "unknown player " + (a ? players[1] : players[0]);
    return std::nullopt;
  }
  options.a = *a;
  options.b = *b;
  // Checked after the loop because --layout and --type may come in either order.
  if (options.layout == 2 && options.game_type != GameType::kStandard) {
    error = "layout 2 exists for the Standard game only";
    return std::nullopt;
  }
  return options;
}

double MatchTotals::Score() const { return Games() == 0 ? 0.0 : (wins + 0.5 * draws) / Games(); }

// Half the width of a 95% interval around the score, by the normal approximation with the sample
// variance. With 6 wins, 2 draws and 2 losses in 10 games the score is 0.7, the variance 1.6 / 9 =
// 0.178 and the margin 1.96 * sqrt(0.0178) = 0.26. Below two games n - 1 would be no usable
// divisor, so 1.0 stands for knowing nothing.
double MatchTotals::Margin() const {
  const int n = Games();
  if (n < 2) return 1.0;
  const double s = Score();
  const double variance =
      (wins * (1 - s) * (1 - s) + draws * (0.5 - s) * (0.5 - s) + losses * s * s) / (n - 1);
  return 1.96 * std::sqrt(variance / n);
}

namespace {

// One participant during one game. Each side has its own generator, so the draws of one do not
// shift those of the other. The searcher is borrowed and must outlive the game.
struct Side {
  Player player;
  std::mt19937 random;
  engine::Searcher* searcher;
};

// The move of one side, or nullopt when it has none.
std::optional<CellRef> Choose(Side& side, const Board& board, const RuleInputs& rules,
                              const MatchOptions& options, MatchTotals& totals) {
  if (side.player == Player::kSearch) {
    engine::SearchLimits limits;
    // A node limit takes precedence over the time budget, which is then not set at all; otherwise
    // the outcome would depend on the machine's speed.
    if (options.nodes > 0) {
      limits.max_nodes = options.nodes;
    } else {
      limits.time_us = options.budget_ms * 1000;
    }
    const engine::Position position =
        engine::FromBoard(board, rules.game_type, rules.wrap_rule, rules.player1_to_move);
    const auto start = std::chrono::steady_clock::now();
    const engine::SearchResult result = side.searcher->Run(position, limits);
    totals.search_seconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    totals.search_nodes += result.nodes;
    if (result.move.IsPass()) return std::nullopt;
    return engine::ToCellRef(result.move);
  }
  const GainTable gains = FillGainTable(board, rules);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  // Captures by reference: the side's generator moves on from one move to the next, and the lambda
  // must not outlive this call.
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
  // A zero coordinate is the choosers' way of saying that there is no move.
  if (cell.x == 0 || cell.y == 0) return std::nullopt;
  return cell;
}

}  // namespace

GameRecord PlayGame(const MatchOptions& options, int index, MatchTotals& totals,
                    engine::Searcher& searcher_a, engine::Searcher& searcher_b) {
  std::string layout_name = std::to_string(options.layout);
  StartPosition start;
  Board board;
  SetUpStartPosition(layout_name, options.game_type, nullptr, start, board);

  // Distinct sequences for every game and side, the same for every run of the match.
  std::seed_seq seed_a{options.seed, static_cast<std::uint32_t>(index), 1u};
  std::seed_seq seed_b{options.seed, static_cast<std::uint32_t>(index), 2u};
  Side a{options.a, std::mt19937(seed_a), &searcher_a};
  Side b{options.b, std::mt19937(seed_b), &searcher_b};
  // A is player 1 in games 0, 2, 4 and so on, so an even number of games gives both sides each
  // color equally often.
  const bool a_is_player1 = index % 2 == 0;

  GameRecord record;
  RuleInputs rules{true, options.wrap_rule, options.game_type};
  int forfeits = 0;
  // Two forfeits in a row end the game; a move in between sets the count back to 0.
  while (forfeits < 2) {
    // Equal flags mean that A is to move. In game 1 A is player 2, so while player 1 is to move
    // the flags differ and B is chosen.
    Side& mover = rules.player1_to_move == a_is_player1 ? a : b;
    const std::optional<CellRef> move = Choose(mover, board, rules, options, totals);
    if (move) {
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
    // The turn passes after a forfeit too, so the other side is asked next.
    rules.player1_to_move = !rules.player1_to_move;
  }
  // The pieces are counted by player number and must be mapped back to A and B, who swap numbers
  // from game to game.
  const PieceCounts counts = CountPieces(board, options.game_type);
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

// Plays a single game with searchers of its own, which are dropped afterwards with all they
// stored.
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
  // A side that does not search gets a table of 1 bit, as Choose runs the searcher for kSearch
  // alone.
  engine::Searcher searcher_b(options.b == Player::kSearch ? engine::Searcher::kDefaultTableBits
                                                           : 1);
  for (int i = 0; i < options.games; ++i) {
    const GameRecord record = PlayGame(options, i, totals, searcher_a, searcher_b);
    // The callback may be empty. It sees totals that already include this game, and an index
    // counted from 0.
    if (after_game) after_game(i, record, totals);
  }
  return totals;
}

std::string Summary(const MatchOptions& options, const MatchTotals& totals) {
  // Indexed by the value of Player, so the order here must follow that enumeration; a new player
  // needs an entry here and in PlayerNamed.
  static const char* const kNames[] = {"most", "random", "intelligent", "deep", "search"};
  char text[512];
  std::string out;
  const double s = totals.Score();
  const double m = totals.Margin();
  std::snprintf(text, sizeof text, "%s against %s, game type %d%s, %d games\n",
                kNames[static_cast<int>(options.a)], kNames[static_cast<int>(options.b)],
                static_cast<int>(options.game_type), options.wrap_rule ? " with the wrap rule" : "",
                totals.Games());
  out += text;
  std::snprintf(text, sizeof text, "wins %d, draws %d, losses %d\n", totals.wins, totals.draws,
                totals.losses);
  out += text;
  // The ends are clamped to the possible scores: 0.9 with a margin of 0.3 prints 0.600..1.000.
  std::snprintf(text, sizeof text, "score %.3f, 95%% interval %.3f..%.3f\n", s,
                std::max(0.0, s - m), std::min(1.0, s + m));
  out += text;
  // Left out when no search ran. The figures add up both sides when both search.
  if (totals.search_nodes > 0) {
    std::snprintf(
        text, sizeof text, "search: %llu nodes in %.2f s, %.2f M nodes/s\n",
        static_cast<unsigned long long>(totals.search_nodes), totals.search_seconds,
        totals.search_seconds > 0 ? totals.search_nodes / totals.search_seconds / 1e6 : 0.0);
    out += text;
  }
  std::snprintf(text, sizeof text, "result wins=%d draws=%d losses=%d score=%.3f\n", totals.wins,
                totals.draws, totals.losses, s);
  out += text;
  return out;
}

}  // namespace qv::match
