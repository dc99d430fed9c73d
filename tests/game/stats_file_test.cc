/*
 * Exercises the statistics text in both directions and the counting that feeds it. ParseStatsFile
 * yields either the counts or a line number with a fault, and FormatStatsFile turns counts back
 * into text, so the tests chain the two to show that nothing is lost on the way. CountGame adds
 * one finished game to a row, and OpponentOf chooses which opponent's row a game belongs to. The
 * texts are string literals, so a change to the format has to be made in them too.
 */
#include "game/stats_file.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

// Each row is game type, opponent, played, won, lost, drawn and best margin: "1 4 3 2 1 0 12" is
// three standard games against kDeepThought, two won and one lost, the widest win by 12.
constexpr const char* kTwoRows = "QUORVINT.STA 1\r\n1 4 3 2 1 0 12\r\n3 6 2 0 1 1 0\r\n";

TEST(StatsFileTest, ReadsRowsAndWritesThemBack) {
  const StatsReading reading = ParseStatsFile(kTwoRows);
  ASSERT_TRUE(reading.stats) << reading.line << ": " << reading.fault;
  const Stats& stats = *reading.stats;
  EXPECT_EQ(stats.Row(GameType::kStandard, Opponent::kDeepThought), (StatsRow{3, 2, 1, 0, 12}));
  EXPECT_EQ(stats.Row(GameType::kThreeLevel, Opponent::kTwoPlayers), (StatsRow{2, 0, 1, 1, 0}));
  // A pair with no row in the text reads as all zeros, not as a fault.
  EXPECT_EQ(stats.Row(GameType::kMultiLevel, Opponent::kDeepThought), StatsRow{});
  // Equality to the byte holds only because kTwoRows has CRLF line ends and ascending rows, as the
  // writer makes them.
  EXPECT_EQ(FormatStatsFile(stats), kTwoRows);
  // Line ends of LF alone, and a last line without one, read as the same counts.
  const StatsReading bare = ParseStatsFile("QUORVINT.STA 1\n1 4 3 2 1 0 12\n3 6 2 0 1 1 0");
  ASSERT_TRUE(bare.stats);
  EXPECT_EQ(*bare.stats, stats);
  // No game counted yet: the header alone.
  EXPECT_EQ(FormatStatsFile({}), "QUORVINT.STA 1\r\n");
  EXPECT_EQ(ParseStatsFile("QUORVINT.STA 1\r\n").stats, Stats{});
}

TEST(StatsFileTest, RefusesWithTheLineAtFault) {
  // Lines count from 1, the header being the first. A repeated row is as much out of order as a
  // descending one. The counts must agree: 3 played against 1 + 1 + 0 fails, and so does a win
  // with margin 0 or a margin of 3 without a win.
  const struct {
    const char* text;
    int line;
    const char* fault;
  } cases[] = {
      {"", 1, "not a statistics file"},
      {"QUORVINT.GAM 1\r\n", 1, "not a statistics file"},
      {"QUORVINT.STA 2\r\n", 1, "not a statistics file"},
      {"QUORVINT.STA 1\r\n1 1 1 1 0 0\r\n", 2, "not seven counts"},
      {"QUORVINT.STA 1\r\n1 1 1 1 0 0 1 5\r\n", 2, "not seven counts"},
      {"QUORVINT.STA 1\r\n1 1 1 1 0 0 01\r\n", 2, "not seven counts"},
      {"QUORVINT.STA 1\r\n1 1 -1 0 0 0 0\r\n", 2, "not seven counts"},
      {"QUORVINT.STA 1\r\n1  1 1 1 0 0 1\r\n", 2, "not seven counts"},
      {"QUORVINT.STA 1\r\n\r\n", 2, "not seven counts"},
      {"QUORVINT.STA 1\r\n1 1 1 1 0 0 1\r\n1 1 1 1 0 0 1\r\n", 3, "row out of order"},
      {"QUORVINT.STA 1\r\n2 1 1 1 0 0 1\r\n1 1 1 1 0 0 1\r\n", 3, "row out of order"},
      {"QUORVINT.STA 1\r\n4 1 1 1 0 0 1\r\n", 2, "game type out of range"},
      {"QUORVINT.STA 1\r\n1 8 1 1 0 0 1\r\n", 2, "opponent out of range"},
      {"QUORVINT.STA 1\r\n1 0 1 1 0 0 1\r\n", 2, "opponent out of range"},
      {"QUORVINT.STA 1\r\n1 1 0 0 0 0 0\r\n", 2, "games played out of range"},
      {"QUORVINT.STA 1\r\n1 1 3 1 1 0 1\r\n", 2, "won, lost and drawn do not add up"},
      {"QUORVINT.STA 1\r\n1 1 1 1 0 0 0\r\n", 2, "best margin wrong"},
      {"QUORVINT.STA 1\r\n1 1 1 0 1 0 3\r\n", 2, "best margin wrong"},
      {"QUORVINT.STA 1\r\n1 1 1 1 0 0 427\r\n", 2, "best margin wrong"},
  };
  for (const auto& c : cases) {
    const StatsReading reading = ParseStatsFile(c.text);
    EXPECT_FALSE(reading.stats) << c.text;
    EXPECT_EQ(reading.line, c.line) << c.text;
    EXPECT_EQ(reading.fault, c.fault) << c.text;
  }
}

// Player 1's side: a win, a loss and a draw each count once, and the best margin is that of the
// widest win.
TEST(StatsFileTest, CountsEachGameFromPlayerOnesSide) {
  Stats stats;
  // The margins of the wins are 20 - 8 = 12 and 9 - 4 = 5; the later, smaller one must not replace
  // the 12, nor may the loss by 20.
  CountGame(stats, GameType::kMultiLevel, Opponent::kRandomMove, 20, 8);
  CountGame(stats, GameType::kMultiLevel, Opponent::kRandomMove, 10, 30);
  CountGame(stats, GameType::kMultiLevel, Opponent::kRandomMove, 15, 15);
  CountGame(stats, GameType::kMultiLevel, Opponent::kRandomMove, 9, 4);
  EXPECT_EQ(stats.Row(GameType::kMultiLevel, Opponent::kRandomMove), (StatsRow{4, 2, 1, 1, 12}));
  // What CountGame builds must also pass the parser's own checks, here 2 + 1 + 1 = 4 played.
  const StatsReading again = ParseStatsFile(FormatStatsFile(stats));
  ASSERT_TRUE(again.stats);
  EXPECT_EQ(*again.stats, stats);
}

TEST(StatsFileTest, OpponentOfTheSettings) {
  // The last argument changes the result for kDeepThought only; kIntelligent stays as it is even
  // with true.
  EXPECT_EQ(OpponentOf(PlayerMode::kPlayerVsComputer, SkillLevel::kIntelligent, true),
            Opponent::kIntelligent);
  EXPECT_EQ(OpponentOf(PlayerMode::kPlayerVsComputer, SkillLevel::kDeepThought, false),
            Opponent::kDeepThought);
  EXPECT_EQ(OpponentOf(PlayerMode::kPlayerVsComputer, SkillLevel::kDeepThought, true),
            Opponent::kDeepThoughtStrong);
  // Between two players the mode decides alone, whatever skill level and flag are left in the
  // settings.
  EXPECT_EQ(OpponentOf(PlayerMode::kTwoPlayerLocal, SkillLevel::kDeepThought, true),
            Opponent::kTwoPlayers);
  EXPECT_EQ(OpponentOf(PlayerMode::kTwoPlayerRemote, SkillLevel::kMostPieces, false),
            Opponent::kRemote);
}

}  // namespace
}  // namespace qv
