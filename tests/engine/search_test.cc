#include "engine/search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "board/layouts.h"
#include "board/rules.h"
#include "engine/history.h"

namespace qv::engine {
namespace {

// A crowded position: every cell of the levels in play filled at random except `empty` of them.
Position NearlyFull(std::mt19937& rng, GameType game_type, bool wrap_rule, int empty) {
  Board board;
  std::vector<CellRef> cells;
  for (int level = 1; level <= LevelsInPlay(game_type); ++level) {
    for (const Place& p : EvenFirstOrder()) cells.push_back({p.x, p.y, level});
  }
  std::shuffle(cells.begin(), cells.end(), rng);
  for (std::size_t i = empty; i < cells.size(); ++i) board.Set(cells[i], 1 + rng() % 2);
  return FromBoard(board, game_type, wrap_rule, true);
}

// Best play to the end by plain minimax, without any of the search's shortcuts.
int Solve(Position& position, bool after_pass) {
  int best = -2 * kWinScore;
  bool any = false;
  Undo undo;
  for (int level = 0; level < position.levels; ++level) {
    Bits moves = LegalMoves(position, level);
    while (moves.Any()) {
      any = true;
      Play(position, Move::At(level, moves.PopFirst()), undo);
      best = std::max(best, -Solve(position, false));
      Unplay(position, undo);
    }
  }
  if (any) return best;
  if (after_pass) return FinalScore(position);
  Play(position, Move::Pass(), undo);
  const int score = -Solve(position, true);
  Unplay(position, undo);
  return score;
}

// The judgement a leaf asks for with a window keeps its place against the window: the value
// itself inside it, and outside a bound that lies between the value and the window's edge.
TEST(EvaluatorTest, ABoundedJudgementKeepsItsPlaceAgainstTheWindow) {
  std::mt19937 rng(3);
  for (GameType game_type : {GameType::kStandard, GameType::kMultiLevel, GameType::kThreeLevel}) {
    for (bool wrap_rule : {false, true}) {
      const Evaluator judge(game_type, wrap_rule);
      for (int n = 0; n < 60; ++n) {
        // From crowded to sparse; 142 empty cells of one level leave a game with no moves.
        const int empty = static_cast<int>(rng() % (LevelsInPlay(game_type) * 142 + 1));
        const Position position = NearlyFull(rng, game_type, wrap_rule, empty);
        const int value = judge(position);
        for (int width : {1, 40, 400}) {
          for (int centre : {value - 500, value - 20, value, value + 20, value + 500}) {
            const int alpha = centre - width / 2;
            const int beta = alpha + width;
            const int bounded = judge.Bounded(position, alpha, beta);
            SCOPED_TRACE(::testing::Message() << "value " << value << " window " << alpha << ","
                                              << beta << " bounded " << bounded);
            if (value <= alpha) {
              EXPECT_LE(bounded, alpha);
              EXPECT_GE(bounded, value);
            } else if (value >= beta) {
              EXPECT_GE(bounded, beta);
              EXPECT_LE(bounded, value);
            } else {
              EXPECT_EQ(bounded, value);
            }
          }
        }
      }
    }
  }
}

// An hour's search credits its best moves with more than an int holds: one cut-off at the deepest
// depth after another, far past that. The counts stay within their limit and keep their order,
// and the other side's are left alone.
TEST(HistoryTest, CountsOfAnHoursSearchStayBoundedInTheirOrder) {
  History history;
  const int a = Move::At(2, 100).code;
  const int b = Move::At(0, 7).code;
  const int c = Move::At(1, 50).code;
  history.Credit(1, c, 3);
  for (int i = 0; i < 4'000'000; ++i) {  // 4e6 * 120 * 120, about 27 times the largest int
    history.Credit(0, a, 120);
    if (i % 2 == 0) history.Credit(0, b, 120);
    if (i % 1000 == 0) history.Credit(0, c, 1);
    ASSERT_LE(history.Of(0)[a], History::kLimit);
  }
  const History::Counts& counts = history.Of(0);
  EXPECT_GT(counts[a], History::kLimit / 4);
  EXPECT_GT(counts[a], counts[b]);
  EXPECT_GT(counts[b], counts[c]);
  EXPECT_GE(counts[c], 0);
  EXPECT_EQ(history.Of(1)[c], 9);
  history.Clear();
  EXPECT_EQ(history.Of(0)[a], 0);
}

TEST(SearchTest, SolvesTheLastMovesExactly) {
  std::mt19937 rng(3);
  int solved = 0;
  for (GameType game_type : {GameType::kStandard, GameType::kMultiLevel, GameType::kThreeLevel}) {
    for (bool wrap_rule : {false, true}) {
      for (int n = 0; n < 5; ++n) {
        Position position = NearlyFull(rng, game_type, wrap_rule, 5 + n % 3);
        if (!HasLegalMove(position)) continue;
        SCOPED_TRACE(::testing::Message() << "type " << static_cast<int>(game_type) << " wrap "
                                          << wrap_rule << " position " << n);
        const SearchResult result = Search(position, SearchLimits{});
        ASSERT_TRUE(result.exact);
        EXPECT_EQ(result.score, Solve(position, false));
        // The move chosen keeps that result.
        Undo undo;
        ASSERT_TRUE(Play(position, result.move, undo));
        EXPECT_EQ(-Solve(position, false), result.score);
        ++solved;
      }
    }
  }
  EXPECT_GT(solved, 15);
}

TEST(SearchTest, ANodeBudgetGivesTheSameResultEveryTime) {
  for (GameType game_type : {GameType::kStandard, GameType::kMultiLevel, GameType::kThreeLevel}) {
    const Position position = FromBoard(LayoutBoard(game_type, 1), game_type, false, true);
    SearchLimits limits;
    limits.max_nodes = 20000;
    const SearchResult first = Search(position, limits);
    // A searcher that has worked on other positions before must not remember them.
    Searcher searcher;
    SearchLimits short_limits;
    short_limits.max_nodes = 300;
    for (int i = 0; i < 70; ++i) {  // more searches than the table tells apart by generation
      Position other = position;
      Undo undo;
      Play(other, first.move, undo);
      searcher.Run(other, short_limits);
    }
    searcher.Run(position, short_limits);
    const SearchResult again = searcher.Run(position, limits);
    EXPECT_EQ(again.move, first.move);
    EXPECT_EQ(again.score, first.score);
    EXPECT_EQ(again.depth, first.depth);
    EXPECT_EQ(again.nodes, first.nodes);
    EXPECT_LE(first.nodes, limits.max_nodes + 1);
    EXPECT_GE(first.depth, 4);
  }
}

TEST(SearchTest, StopsOnItsClock) {
  const Position position =
      FromBoard(LayoutBoard(GameType::kThreeLevel, 1), GameType::kThreeLevel, false, true);
  std::int64_t now = 0;
  SearchLimits limits;
  limits.time_us = 5000;
  limits.clock_us = [&now] { return now += 100; };  // 0.1 ms per look at the clock
  const SearchResult result = Search(position, limits);
  EXPECT_LE(now, 5000 + 200);
  EXPECT_FALSE(result.move.IsPass());
  EXPECT_GT(GainOf(position, result.move), 0);
}

TEST(SearchTest, PassesOnlyWithoutALegalMove) {
  // Player 2's one piece sits below three of player 1's at the top of column 8, with no empty cell
  // beyond them; player 1 can take it from below.
  Board board;
  for (int y : {1, 3, 5}) board.Set({8, y, 1}, 1);
  board.Set({8, 7, 1}, 2);
  const SearchResult blocked =
      Search(FromBoard(board, GameType::kStandard, false, false), SearchLimits{});
  EXPECT_TRUE(blocked.move.IsPass());
  EXPECT_FALSE(blocked.exact);
  EXPECT_EQ(SuggestMove(board, GameType::kStandard, false, false, SearchLimits{}), std::nullopt);

  const auto move = SuggestMove(board, GameType::kStandard, false, true, SearchLimits{});
  ASSERT_TRUE(move.has_value());
  EXPECT_EQ(*move, (CellRef{8, 9, 1}));  // the one move
}

TEST(SearchTest, SuggestsALegalMoveOfTheArrayRules) {
  for (GameType game_type : {GameType::kStandard, GameType::kMultiLevel, GameType::kThreeLevel}) {
    for (bool player1 : {true, false}) {
      const Board board = LayoutBoard(game_type, 1);
      SearchLimits limits;
      limits.max_nodes = 5000;
      const auto move = SuggestMove(board, game_type, false, player1, limits);
      ASSERT_TRUE(move.has_value());
      Board after = board;
      EXPECT_TRUE(MakeMove(after, *move, {player1, false, game_type}).made);
    }
  }
}

}  // namespace
}  // namespace qv::engine
