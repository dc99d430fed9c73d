/*
 * Tests the match tool from its command line to its final report. ParseArguments turns words into
 * MatchOptions, RunMatch plays the games and passes each record to a callback, and MatchTotals and
 * Summary turn the results into a score. Wins and losses are counted from the side of player a.
 */
#include "tools/match/match.h"

#include <gtest/gtest.h>

namespace qv::match {
namespace {

// Drops the error text, which only the test of refused input needs.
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
  // Without a node option the count stays 0; a budget in milliseconds does not set it.
  EXPECT_EQ(options->nodes, 0u);
}

TEST(MatchTest, RefusesWhatItCannotUse) {
  // Covers too few or too many players, an unknown player or option, a missing value, and values
  // that are out of range or not wholly numeric. In the last case each option is checked against
  // the other, as layout 2 does not exist for type 3.
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"search"},
      {"search", "deep", "random"},
      {"search", "best"},
      {"search", "deep", "--games"},
      {"search", "deep", "--games", "0"},
      {"search", "deep", "--games", "3x"},
      {"search", "deep", "--type", "4"},
      {"search", "deep", "--budget-ms", "-5"},
      {"search", "deep", "--color", "red"},
      {"search", "deep", "--type", "3", "--layout", "2"},
  };
  for (const auto& args : bad) {
    std::string error;
    EXPECT_FALSE(ParseArguments(args, error).has_value()) << ::testing::PrintToString(args);
    EXPECT_FALSE(error.empty());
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
    const MatchTotals totals = RunMatch(
        options, [&](int, const GameRecord& r, const MatchTotals&) { first.push_back(r); });
    std::vector<GameRecord> second;
    RunMatch(options, [&](int, const GameRecord& r, const MatchTotals&) { second.push_back(r); });
    // Stops here if the callback did not run once per game, since the comparison below would
    // otherwise cover too few games or none.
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
  // (3 + 2 * 0.5) / 10 = 0.4.
  EXPECT_DOUBLE_EQ(totals.Score(), 0.4);
  EXPECT_GT(totals.Margin(), 0.0);
  MatchTotals all_won;
  all_won.wins = 10;
  EXPECT_DOUBLE_EQ(all_won.Score(), 1.0);
  // When all games end alike the results have no spread, so the margin is zero.
  EXPECT_DOUBLE_EQ(all_won.Margin(), 0.0);
  MatchOptions options;
  const std::string summary = Summary(options, totals);
  EXPECT_NE(summary.find("\nresult wins=3 draws=2 losses=5 score=0.400\n"), std::string::npos);
  EXPECT_EQ(summary.back(), '\n');
  // The search for the line break starts at size - 2 to skip the one that ends the text. The
  // position after the break it finds is the start of the last line, which must be the result
  // line.
  EXPECT_EQ(summary.rfind("result "), summary.rfind('\n', summary.size() - 2) + 1);
}

}  // namespace
}  // namespace qv::match
