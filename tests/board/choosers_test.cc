#include "board/choosers.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "board/layouts.h"
#include "board/rules.h"
#include "fixtures.h"

namespace qv {
namespace {

struct Move {
  int x;
  int y;
  int level;
  int gain;
};

GainTable TableWith(std::initializer_list<Move> moves) {
  GainTable table;
  for (const Move& m : moves) table.Set(m.x, m.y, m.level, m.gain);
  return table;
}

// Hands out the given numbers in turn, then a number that never replaces a move and hits no cell.
class ScriptedRandom {
 public:
  explicit ScriptedRandom(std::vector<double> script) : script_(std::move(script)) {}
  double operator()() {
    ++draws_;
    return next_ < script_.size() ? script_[next_++] : 0.99;
  }
  int Draws() const { return draws_; }

 private:
  std::vector<double> script_;
  std::size_t next_ = 0;
  int draws_ = 0;
};

RandomSource Source(ScriptedRandom& random) {
  return [&random] { return random(); };
}

const GainTable kStandardLayout1ForPlayer1 =
    FillGainTable(testing::StandardLayout1(), {true, false, GameType::kStandard});

TEST(ChoosersTest, NoLegalMoveGivesNoCell) {
  ScriptedRandom random({});
  const GainTable empty;
  EXPECT_EQ(ChooseMostPieces(empty), CellRef{});
  EXPECT_EQ(ChooseRandomMove(empty, Source(random)), CellRef{});
  EXPECT_EQ(ChoosePositionalMove(empty, GameType::kMultiLevel, Source(random)), CellRef{});
}

TEST(ChoosersTest, ASingleLegalMoveIsAlwaysChosen) {
  // The first three lie where no random try can reach: column 15, y beyond 14, level 3.
  const Move singles[] = {{15, 18, 1, 2}, {2, 19, 2, 4}, {2, 1, 3, 3}, {8, 9, 1, 2}};
  for (const Move& m : singles) {
    const GainTable table = TableWith({m});
    const CellRef expected{m.x, m.y, m.level};
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const RandomSource random = [&] { return uniform(rng); };
    EXPECT_EQ(ChooseMostPieces(table), expected);
    EXPECT_EQ(ChooseRandomMove(table, random), expected);
    EXPECT_EQ(ChoosePositionalMove(table, GameType::kMultiLevel, random), expected);
  }
}

TEST(ChooseMostPiecesTest, LargestGainFirstMet) {
  struct Case {
    const char* name;
    GainTable table;
    CellRef expected;
  };
  const Case cases[] = {
      {"first in EvenFirstOrder",
       FillGainTable(testing::StandardLayout1(), {false, false, GameType::kStandard}),
       {6, 9, 1}},
      {"level 1 before level 2", TableWith({{5, 8, 2, 4}, {9, 8, 1, 4}}), {9, 8, 1}},
      {"even columns before odd", TableWith({{1, 2, 1, 4}, {14, 19, 1, 4}}), {14, 19, 1}},
      {"larger gain met later", TableWith({{2, 1, 1, 4}, {3, 2, 3, 5}}), {3, 2, 3}},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseMostPieces(c.table), c.expected) << c.name;
}

TEST(ChooseRandomMoveTest, TriesMapTheDrawsAndStopAtTheFirstHit) {
  const GainTable table = TableWith({{8, 9, 2, 2}, {2, 1, 1, 2}});
  // First try: x = 1 + floor(14 * 0.5) = 8, y = 1 + floor(14 * 0.6) = 9, level 1: no move there.
  // Second try: 8, 9, level 1 + floor(2 * 0.5) = 2: a hit.
  ScriptedRandom random({0.5, 0.6, 0.1, 0.5, 0.6, 0.5, 0.0, 0.0, 0.0});
  EXPECT_EQ(ChooseRandomMove(table, Source(random)), (CellRef{8, 9, 2}));
  EXPECT_EQ(random.Draws(), 6);

  // A thousand misses, then the ordered search.
  ScriptedRandom misses({});
  EXPECT_EQ(ChooseRandomMove(table, Source(misses)), (CellRef{2, 1, 1}));
  EXPECT_EQ(misses.Draws(), 3000);
}

TEST(PositionClassTest, TheTableRowsOnEachLevel) {
  struct Case {
    int x;
    int y;
    int outer;         // level 1 or 3, any game type
    int multi_middle;  // level 2, Multi level interactive
    int three_middle;  // level 2, "3 Level"
  };
  const Case cases[] = {
      {2, 1, 1, 4, 1},  {14, 19, 1, 4, 1},  // top and bottom of the even columns
      {1, 2, 2, 5, 2},  {15, 18, 2, 5, 2},  // corners
      {1, 10, 3, 6, 3}, {15, 4, 3, 6, 3},   // outermost columns
      {3, 2, 4, 7, 4},  {13, 10, 4, 7, 4},  // columns 3 and 13, their ends included
      {5, 2, 5, 8, 5},  {11, 18, 5, 8, 5},  // ends of the odd columns 5 to 11
      {8, 9, 6, 9, 6},  {4, 15, 6, 9, 6},   {12, 5, 6, 9, 6},
      {2, 9, 7, 10, 9}, {14, 3, 7, 10, 9},   // columns next to the edge
      {6, 3, 7, 10, 9}, {10, 17, 7, 10, 9},  // rows next to the edge
  };
  for (const Case& c : cases) {
    for (GameType type : {GameType::kStandard, GameType::kMultiLevel, GameType::kThreeLevel}) {
      EXPECT_EQ(PositionClass(c.x, c.y, 1, type), c.outer) << c.x << "," << c.y;
      EXPECT_EQ(PositionClass(c.x, c.y, 3, type), c.outer) << c.x << "," << c.y;
    }
    EXPECT_EQ(PositionClass(c.x, c.y, 2, GameType::kMultiLevel), c.multi_middle)
        << c.x << "," << c.y;
    EXPECT_EQ(PositionClass(c.x, c.y, 2, GameType::kThreeLevel), c.three_middle)
        << c.x << "," << c.y;
  }
}

TEST(ChoosePositionalMoveTest, ClassBeforeGainBeforeChance) {
  struct Case {
    const char* name;
    GainTable table;
    GameType game_type;
    CellRef expected;
  };
  const Case cases[] = {
      {"class 1 gain 2 beats class 6 gain 20",
       TableWith({{8, 9, 1, 20}, {2, 19, 1, 2}}),
       GameType::kStandard,
       {2, 19, 1}},
      {"larger gain within a class",
       TableWith({{8, 9, 1, 2}, {8, 11, 1, 3}, {9, 10, 1, 2}}),
       GameType::kStandard,
       {8, 11, 1}},
      {"multi level: middle class 6 loses to outer class 7",
       TableWith({{8, 9, 2, 2}, {2, 9, 1, 2}}),
       GameType::kMultiLevel,
       {2, 9, 1}},
      {"3 level: middle class 6 wins",
       TableWith({{8, 9, 2, 2}, {2, 9, 1, 2}}),
       GameType::kThreeLevel,
       {8, 9, 2}},
  };
  for (const Case& c : cases) {
    ScriptedRandom random({});
    EXPECT_EQ(ChoosePositionalMove(c.table, c.game_type, Source(random)), c.expected) << c.name;
  }
}

TEST(ChoosePositionalMoveTest, TiesAreBrokenOnlyByDrawsBelowOneTenth) {
  // The four moves of layout 1 tie on class 6 and gain 2 and are met as (7, 8), (7, 12), (9, 8),
  // (9, 12): one draw for each after the first.
  const std::vector<double> draws[] = {
      {0.5, 0.5, 0.5}, {0.05, 0.5, 0.5}, {0.5, 0.0999, 0.5}, {0.05, 0.05, 0.1}, {0.5, 0.5, 0.0}};
  const CellRef expected[] = {{7, 8, 1}, {7, 12, 1}, {9, 8, 1}, {9, 8, 1}, {9, 12, 1}};
  for (std::size_t i = 0; i < std::size(draws); ++i) {
    ScriptedRandom random(draws[i]);
    EXPECT_EQ(ChoosePositionalMove(kStandardLayout1ForPlayer1, GameType::kStandard, Source(random)),
              expected[i])
        << "case " << i;
    EXPECT_EQ(random.Draws(), 3);
  }
}

TEST(ChoosePositionalMoveTest, TieBreakFrequenciesOnLayout1) {
  std::mt19937 rng(1991);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  const RandomSource random = [&] { return uniform(rng); };
  constexpr int kDraws = 20000;
  std::map<std::tuple<int, int>, int> chosen;
  for (int i = 0; i < kDraws; ++i) {
    const CellRef move =
        ChoosePositionalMove(kStandardLayout1ForPlayer1, GameType::kStandard, random);
    ++chosen[{move.x, move.y}];
  }
  const std::pair<std::tuple<int, int>, double> expected[] = {
      {{7, 8}, 0.729}, {{7, 12}, 0.081}, {{9, 8}, 0.09}, {{9, 12}, 0.1}};
  for (const auto& [place, p] : expected) {
    EXPECT_NEAR(static_cast<double>(chosen[place]) / kDraws, p, 0.015)
        << std::get<0>(place) << "," << std::get<1>(place);
  }
  EXPECT_EQ(chosen.size(), 4u);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// The greedy chooser playing both sides from layout 1 to the end: the number of moves made is
// a signature of the rules and of the chooser together.
TEST(SelfPlayTest, GreedyGamesFromLayoutOneLastAsLongAsEver) {
  const struct {
    GameType game_type;
    bool wrap_rule;
    int moves;
  } cases[] = {
      {GameType::kStandard, false, 138},   {GameType::kMultiLevel, false, 277},
      {GameType::kThreeLevel, false, 414}, {GameType::kStandard, true, 138},
      {GameType::kMultiLevel, true, 414},  {GameType::kThreeLevel, true, 414},
  };
  for (const auto& c : cases) {
    Board board = LayoutBoard(c.game_type, 1);
    bool player1 = true;
    int forfeits = 0, moves = 0;
    while (forfeits < 2) {
      const RuleInputs rules{player1, c.wrap_rule, c.game_type};
      const CellRef move = ChooseMostPieces(FillGainTable(board, rules));
      if (IsCell(move) && MakeMove(board, move, rules).made) {
        forfeits = 0;
        ++moves;
      } else {
        ++forfeits;
      }
      player1 = !player1;
    }
    EXPECT_EQ(moves, c.moves) << static_cast<int>(c.game_type) << " wrap " << c.wrap_rule;
  }
}

}  // namespace
}  // namespace qv
