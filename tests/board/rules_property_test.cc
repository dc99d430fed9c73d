/*
 * Tries placements on random boards and holds each result to the gain counted for it beforehand.
 * The random generator has a fixed seed, and the positions cover the three game types with and
 * without the wrap rule. Each move is made on a copy, which is then compared with the original
 * over the whole array, so a stray write to the margin shows up as well.
 */
#include <gtest/gtest.h>

#include <random>

#include "board/rules.h"
#include "fixtures.h"
#include "support/random_board.h"

namespace qv {
namespace {

TEST(RulesPropertyTest, MakeMoveAgreesWithCountGainsOnRandomPositions) {
  std::mt19937 rng(20240611);
  int moves_made = 0;
  for (GameType game_type : {GameType::kStandard, GameType::kMultiLevel, GameType::kThreeLevel}) {
    for (bool wrap_rule : {false, true}) {
      for (int position = 0; position < 12; ++position) {
        const Board board = RandomFilling(rng, 1);  // a fifth of the cells empty at least
        const RuleInputs rules{position % 2 == 0, wrap_rule, game_type};
        const int own = rules.player1_to_move ? 1 : 2;
        const int opponent = 3 - own;
        for (const Place& p : EvenFirstOrder()) {
          const Gains gains = CountGains(board, p.x, p.y, rules);
          for (int level = 1; level <= 3; ++level) {
            const int gain = gains[level];
            SCOPED_TRACE(::testing::Message() << "type " << static_cast<int>(game_type) << " wrap "
                                              << wrap_rule << " position " << position << " at "
                                              << p.x << "," << p.y << "," << level);
            // The gain includes the placed piece, so a legal move, which has to flip at least one,
            // gains 2 or more, and an illegal one gains 0.
            ASSERT_NE(gain, 1);
            if (level > LevelsInPlay(game_type)) {
              ASSERT_EQ(gain, 0);
              continue;
            }
            Board after = board;
            const MoveResult result = MakeMove(after, {p.x, p.y, level}, rules);
            ASSERT_EQ(result.made, gain > 0);
            if (!result.made) {
              ASSERT_EQ(after, board);
              continue;
            }
            ++moves_made;
            ASSERT_EQ(result.flipped, gain - 1);
            const std::vector<CellRef> changed = testing::Differences(board, after);
            // For a gain of 4, three pieces are flipped and exactly four elements change, the
            // placed one included.
            ASSERT_EQ(static_cast<int>(changed.size()), gain);
            for (const CellRef& c : changed) {
              ASSERT_TRUE(IsCell(c)) << "wrote " << c.x << "," << c.y << "," << c.level;
              ASSERT_EQ(after.At(c), own);
              const bool placed = c == CellRef{p.x, p.y, level};
              ASSERT_EQ(board.At(c), placed ? 0 : opponent);
              // Only a move on an outer level of the Multi level game reaches another level.
              if (c.level != level) {
                ASSERT_EQ(game_type, GameType::kMultiLevel);
                ASSERT_EQ(c.level, 2);
              }
            }
          }
        }
      }
    }
  }
  // Keeps the test from passing on positions that hardly offer a move.
  EXPECT_GT(moves_made, 1000);
}

}  // namespace
}  // namespace qv
