/*
 * Tests the match runner from its arguments to its printed result. The arguments become options or
 * an error message, the options drive a series of games between sides A and B, and the totals
 * gathered are turned into a score, a margin and a summary. Matches that have to come out alike on
 * any machine use a fake clock or a node budget in place of real time.
 */
#include "tools/match/match.h"

#include <gtest/gtest.h>

namespace qv::match {
namespace {

// Drops the error text, so it serves only tests that expect the arguments to be accepted; the
// refusals call ParseArguments themselves to compare the message.
std::optional<MatchOptions> Parse(std::vector<std::string> args) {
  std::string error;
  return ParseArguments(args, error);
}

TEST(MatchTest, ReadsItsCommandLine) {
  const auto options =
      Parse({"search", "most", "--games", "6", "--type", "2", "--wrap", "--budget-ms", "30"});
  ASSERT_TRUE(options.has_value());
  EXPECT_EQ(options->a, Player::kSearch);
  EXPECT_EQ(options->b, Player::kMost);
  EXPECT_EQ(options->games, 6);
  EXPECT_EQ(options->game_type, GameType::kMultiLevel);
  EXPECT_TRUE(options->wrap_rule);
  EXPECT_EQ(options->budget_ms, 30);
  EXPECT_EQ(options->nodes, 0u);
  EXPECT_EQ(options->a_budget_ms, 0);
  EXPECT_EQ(options->b_budget_ms, 0);
  EXPECT_FALSE(options->help);
}

// A value after '=' and a value as the next argument mean the same, before or after the players.
TEST(MatchTest, TakesAValueAfterAnEqualsSignOrAsTheNextArgument) {
  const auto joined = Parse({"--games=5", "search", "--nodes=300", "deep", "--type=3", "--seed=7",
                             "--layout=1", "--budget-ms=9"});
  const auto apart = Parse({"--games", "5", "search", "--nodes", "300", "deep", "--type", "3",
                            "--seed", "7", "--layout", "1", "--budget-ms", "9"});
  for (const auto& options : {joined, apart}) {
    ASSERT_TRUE(options.has_value());
    EXPECT_EQ(options->games, 5);
    EXPECT_EQ(options->nodes, 300u);
    EXPECT_EQ(options->game_type, GameType::kThreeLevel);
    EXPECT_EQ(options->seed, 7u);
    EXPECT_EQ(options->budget_ms, 9);
    EXPECT_EQ(options->b, Player::kDeep);
  }
}

TEST(MatchTest, EachSearchMayHaveItsOwnTime) {
  const auto options = Parse({"search:50", "search:5", "--budget-ms", "20"});
  ASSERT_TRUE(options.has_value());
  EXPECT_EQ(options->a, Player::kSearch);
  EXPECT_EQ(options->b, Player::kSearch);
  EXPECT_EQ(options->a_budget_ms, 50);
  EXPECT_EQ(options->b_budget_ms, 5);
  const auto one = Parse({"search", "search:5"});
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one->a_budget_ms, 0);  // the common budget
  EXPECT_EQ(one->b_budget_ms, 5);
  const std::string summary = Summary(*options, MatchTotals{});
  // Searching backwards from position 0 can match only at the very start, which makes this a test
  // of the prefix.
  EXPECT_EQ(summary.rfind("search:50 against search:5, game type 1, 0 games\n", 0), 0u) << summary;
}

TEST(MatchTest, HelpAnywhereAsksForTheUsage) {
  // Help wins over arguments that would be refused by themselves, even when it comes after them,
  // so the parser cannot simply give up at the first mistake.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"},
                                             {"search", "deep", "--help"},
                                             {"--games=x", "--help"},
                                             {"nobody", "--help"}}) {
    const auto options = Parse(args);
    ASSERT_TRUE(options.has_value()) << ::testing::PrintToString(args);
    EXPECT_TRUE(options->help);
  }
}

TEST(MatchTest, RefusesWhatItCannotUse) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // What follows an option decides the message. Another option such as --wrap is not taken as the
  // value, so the value counts as missing, while -5 is taken and found bad. An empty text after
  // '=' is a bad value too, not a missing one. An unknown option is reported ahead of the stray
  // word after it, which would otherwise make a third player.
  const Case cases[] = {
      {{}, "two players are needed"},
      {{"search"}, "two players are needed"},
      {{"search", "deep", "random"}, "two players are needed"},
      {{"search", "best"}, "unknown player best"},
      {{"search", "deep", "--games"}, "--games needs a value"},
      {{"search", "deep", "--games", "--wrap"}, "--games needs a value"},
      {{"search", "deep", "--games="}, "bad value for --games: "},
      {{"search", "deep", "--games", "0"}, "bad value for --games: 0"},
      {{"search", "deep", "--games=3x"}, "bad value for --games: 3x"},
      {{"search", "deep", "--type", "4"}, "bad value for --type: 4"},
      {{"search", "deep", "--budget-ms", "-5"}, "bad value for --budget-ms: -5"},
      {{"search", "deep", "--color", "red"}, "unknown option --color"},
      {{"search", "deep", "--color=red"}, "unknown option --color"},
      {{"search", "deep", "--colour"}, "unknown option --colour"},
      {{"search", "deep", "-g"}, "unknown option -g"},
      {{"search", "deep", "--wrap=1"}, "--wrap takes no value"},
      {{"search", "deep", "--help=1"}, "--help takes no value"},
      {{"search", "deep", "--type", "3", "--layout", "2"},
       "layout 2 exists for the Standard game only"},
      {{"search:0", "deep"}, "bad time per move in search:0"},
      {{"search:", "deep"}, "bad time per move in search:"},
      {{"search", "most:5"}, "only the search takes a time per move: most:5"},
      {{"search:5", "deep", "--nodes", "300"},
       "--nodes and a side's own time per move do not go together"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseArguments(c.args, error).has_value()) << ::testing::PrintToString(c.args);
    EXPECT_EQ(error, c.error) << ::testing::PrintToString(c.args);
  }
}

// Each search thinks for its own time, whichever side has the longer: on a clock that moves 0.2 ms
// at every look, 2 ms a move takes well more nodes than 1 ms.
TEST(MatchTest, EachSideSearchesForItsOwnTime) {
  for (bool a_longer : {true, false}) {
    MatchOptions options;
    options.a = Player::kSearch;
    options.b = Player::kSearch;
    options.a_budget_ms = a_longer ? 2 : 1;
    options.b_budget_ms = a_longer ? 1 : 2;
    options.games = 1;
    std::int64_t now = 0;
    // Each look moves the clock on by 200 us, so 1 ms lasts 5 looks and 2 ms lasts 10, however
    // fast the machine is. The variable is captured by reference and has to outlive the match.
    options.clock_us = [&now] { return now += 200; };
    const MatchTotals totals = RunMatch(options);
    EXPECT_EQ(totals.search_nodes, totals.a_search_nodes + totals.b_search_nodes);
    const std::uint64_t longer = a_longer ? totals.a_search_nodes : totals.b_search_nodes;
    const std::uint64_t shorter = a_longer ? totals.b_search_nodes : totals.a_search_nodes;
    EXPECT_GT(shorter, 0u);
    // Twice the time need not give twice the nodes, so half as many again is enough: against 1000
    // nodes the longer side needs more than 1500.
    EXPECT_GT(longer, shorter * 3 / 2) << "A has the longer time: " << a_longer;
  }
}

// With a node budget every game repeats exactly, so two runs of a match agree game by game.
TEST(MatchTest, ANodeBudgetMakesAMatchRepeat) {
  for (GameType game_type : {GameType::kStandard, GameType::kThreeLevel}) {
    MatchOptions options;
    options.a = Player::kSearch;
    options.b = Player::kRandom;
    options.games = game_type == GameType::kStandard ? 4 : 2;
    options.game_type = game_type;
    options.nodes = 300;
    std::vector<GameRecord> first;
    // The callback runs once per game and keeps its record, so the two runs can be compared one
    // game at a time rather than by their totals alone.
    const MatchTotals totals = RunMatch(
        options, [&](int, const GameRecord& r, const MatchTotals&) { first.push_back(r); });
    std::vector<GameRecord> second;
    RunMatch(options, [&](int, const GameRecord& r, const MatchTotals&) { second.push_back(r); });
    ASSERT_EQ(static_cast<int>(first.size()), options.games);
    for (std::size_t i = 0; i < first.size(); ++i) {
      EXPECT_EQ(first[i].a_pieces, second[i].a_pieces);
      EXPECT_EQ(first[i].b_pieces, second[i].b_pieces);
      EXPECT_EQ(first[i].turns, second[i].turns);
    }
    EXPECT_EQ(totals.Games(), options.games);
    EXPECT_EQ(totals.wins, options.games) << "the search lost to random moves";
  }
}

TEST(MatchTest, ScoresADrawAsHalf) {
  MatchTotals totals;
  totals.wins = 3;
  totals.draws = 2;
  totals.losses = 5;
  // A draw counts half: (3 + 2 / 2) / 10 = 0.4.
  EXPECT_DOUBLE_EQ(totals.Score(), 0.4);
  EXPECT_GT(totals.Margin(), 0.0);
  MatchTotals all_won;
  all_won.wins = 10;
  EXPECT_DOUBLE_EQ(all_won.Score(), 1.0);
  // Ten equal results have no spread, so the margin is nothing, where the mixed results above
  // leave some.
  EXPECT_DOUBLE_EQ(all_won.Margin(), 0.0);
  MatchOptions options;
  const std::string summary = Summary(options, totals);
  EXPECT_NE(summary.find("\nresult wins=3 draws=2 losses=5 score=0.400\n"), std::string::npos);
  EXPECT_EQ(summary.back(), '\n');
  // The result line has to be the last. Starting the search at size - 2 steps over the final
  // newline, so it finds the one before the last line, and one past that is where the line begins.
  EXPECT_EQ(summary.rfind("result "), summary.rfind('\n', summary.size() - 2) + 1);
}

}  // namespace
}  // namespace qv::match
