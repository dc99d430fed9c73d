/*
 * Holds the bit-set engine to slower or simpler references. Index steps are checked against steps
 * on the grid, gains, moves and undoing against the array rules on random boards, and the vector
 * routines against their one-word counterparts on random sets. FromBoard and ToBoard carry
 * positions between the two forms, so the comparisons with the array rules rest on those
 * conversions. Array levels run from 1 to 3, engine levels from 0 to 2.
 */
#include "engine/position.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "board/rules.h"
#include "engine/plane_moves.h"
#include "support/random_board.h"

namespace qv::engine {
namespace {

constexpr GameType kGameTypes[] = {GameType::kStandard, GameType::kMultiLevel,
                                   GameType::kThreeLevel};

TEST(GeometryTest, EveryStepOfTheGridIsItsIndexStep) {
  for (bool wrap_rule : {false, true}) {
    for (int d = 0; d < 6; ++d) {
      for (const Place& p : EvenFirstOrder()) {
        const Place to = Step(p, kPlaneDirections[d], wrap_rule);
        const Bits expected = IsCell(to.x, to.y) ? Bits::Of(IndexOf(to.x, to.y)) : Bits{};
        EXPECT_EQ(Neighbours(Bits::Of(IndexOf(p.x, p.y)), d, wrap_rule), expected)
            << "from " << p.x << "," << p.y << " direction " << d << " wrap " << wrap_rule;
      }
    }
  }
}

TEST(GeometryTest, CrossLineStepsReachTheirCellsAndNothingElse) {
  for (std::size_t k = 0; k < kCrossLines.size(); ++k) {
    for (const Place& p : EvenFirstOrder()) {
      for (int reach : {1, 2}) {
        const int x = p.x + reach * kCrossLines[k].dx;
        const int y = p.y + reach * kCrossLines[k].dy;
        const int index = IndexOf(p.x, p.y) + reach * kCrossSteps[k];
        // The range is tested before the lookup, since steps from cells near either end of the
        // index range can fall below 0 or past the last bit. The comparison with IsCell then shows
        // that no step off the board comes down on a cell elsewhere.
        const bool lands_on_cell = index >= 0 && index < Bits::kSize && kCells.Has(index);
        ASSERT_EQ(lands_on_cell, IsCell(x, y)) << p.x << "," << p.y << " line " << k;
        if (lands_on_cell) {
          EXPECT_EQ(kPlaces[index], (Place{x, y}));
        }
      }
    }
  }
}

// Beside the random fillings, positions reached by random legal play from the three-level layout.
Board RandomPlay(std::mt19937& rng, const RuleInputs& rules, int plies) {
  Board board;
  for (int level = 1; level <= 3; ++level) {
    board.Set({7, 8, level}, 1);
    board.Set({9, 8, level}, 1);
    board.Set({8, 7, level}, 2);
    board.Set({8, 9, level}, 2);
  }
  RuleInputs turn = rules;
  for (int i = 0; i < plies; ++i) {
    // A side without a move just gives up its ply, as the turn changes hands below in either case.
    // The empty list has to be caught because size() - 1 would wrap round to a huge upper limit.
    const std::vector<CellRef> legal = LegalCells(board, turn);
    if (!legal.empty()) {
      MakeMove(board, legal[std::uniform_int_distribution<std::size_t>(0, legal.size() - 1)(rng)],
               turn);
    }
    turn.player1_to_move = !turn.player1_to_move;
  }
  return board;
}

// The engine against the array rules: the gain of every cell on every level, the list of all
// gains, the board after every legal move, its key, and the way back.
TEST(PositionPropertyTest, AgreesWithTheArrayRulesOnRandomPositions) {
  std::mt19937 rng(7);
  int moves_checked = 0;
  for (GameType game_type : kGameTypes) {
    for (bool wrap_rule : {false, true}) {
      for (int n = 0; n < 40; ++n) {
        const RuleInputs rules{n % 2 == 0, wrap_rule, game_type};
        // Two positions of every four are random fillings and two come from play, each pair with
        // either player to move. Play runs for an even number of plies, from 4 at n = 2 to 78 at n
        // = 39, so the player who began is to move again, as the rules say.
        const Board board = n % 4 < 2 ? RandomFilling(rng, 0) : RandomPlay(rng, rules, n * 2);
        const Position position = FromBoard(board, game_type, wrap_rule, rules.player1_to_move);
        SCOPED_TRACE(::testing::Message() << "type " << static_cast<int>(game_type) << " wrap "
                                          << wrap_rule << " position " << n);
        ASSERT_EQ(ToBoard(position), board);
        ASSERT_EQ(position.PieceBalance(),
                  CountPieces(board, game_type).player1 - CountPieces(board, game_type).player2);

        std::array<MoveGain, kMaxMoves> all;
        const int count = CountAllGains(position, all);
        // Indexed by move code, with 0 for moves not listed, so a legal move that CountAllGains
        // leaves out shows up as a wrong gain.
        std::vector<int> listed_gain(kLevels * Bits::kSize, 0);
        for (int i = 0; i < count; ++i) listed_gain[all[i].move.code] = all[i].gain;
        int legal = 0;
        for (int level = 1; level <= 3; ++level) {
          for (const Place& p : EvenFirstOrder()) {
            const CellRef cell{p.x, p.y, level};
            const Move move = FromCellRef(cell);
            const int gain = CountGains(board, p.x, p.y, rules)[level];
            ASSERT_EQ(GainOf(position, move), gain) << p.x << "," << p.y << "," << level;
            ASSERT_EQ(LegalMoves(position, level - 1).Has(move.Index()), gain > 0);
            if (gain == 0) {
              Position unchanged = position;
              Undo undo;
              ASSERT_FALSE(Play(unchanged, move, undo));
              ASSERT_EQ(unchanged, position);
              continue;
            }
            EXPECT_EQ(listed_gain[move.code], gain);
            ++legal;

            Board expected = board;
            MakeMove(expected, cell, rules);
            Position after = position;
            Undo undo;
            ASSERT_TRUE(Play(after, move, undo));
            ASSERT_EQ(ToBoard(after), expected) << p.x << "," << p.y << "," << level;
            ASSERT_EQ(after.to_move, 1 - position.to_move);
            // Play must leave the key equal to one computed afresh, or the same position reached
            // by different moves could have different keys.
            ASSERT_EQ(after.key, ComputeKey(after));
            Unplay(after, undo);
            ASSERT_EQ(after, position);
            ++moves_checked;
          }
        }
        // Each legal cell was looked up in the list, so equal totals rule out duplicates and
        // illegal extras as well.
        EXPECT_EQ(legal, count);
        EXPECT_EQ(HasLegalMove(position), count > 0);
      }
    }
  }
  EXPECT_GT(moves_checked, 5000);
}

// The count that a processor without a popcount instruction runs.
TEST(BitsTest, PopCountAgreesWithTheLibrary) {
  std::mt19937_64 rng(11);
  for (std::uint64_t x : {std::uint64_t{0}, ~std::uint64_t{0}, std::uint64_t{1} << 63}) {
    EXPECT_EQ(PopCount(x), std::popcount(x)) << x;
  }
  for (int i = 0; i < 1000; ++i) {
    const std::uint64_t x = rng() & rng();  // sparse and dense words alike
    ASSERT_EQ(PopCount(x), std::popcount(x)) << x;
  }
}

// The vector forms of the legal-move fill, the neighbours, the counts and the flips against the
// one-word forms, on random sets from sparse to crowded, where the runs are longest and, under the
// wrap rule, go all round a column.
TEST(PlaneMovesTest, VectorsAndWordsAgree) {
  // Without the vectors both forms would work one word at a time and the comparison would prove
  // nothing.
  if (!WideAvailable()) {
    GTEST_SKIP() << "the engine works one word at a time here (no AVX2, or QV_ENGINE_WORDS set); "
                    "engine_test_words runs every test so";
  }
  std::mt19937 rng(5);
  for (int n = 0; n < 4000; ++n) {
    // Goes from 0, where no cell stays empty, to 7, where about seven in eight do.
    const int empty_in_8 = n % 8;
    Bits own;
    Bits opponent;
    Bits cells = kCells;
    while (cells.Any()) {
      const int i = cells.PopFirst();
      const int r = static_cast<int>(rng() % 8);
      if (r < empty_in_8) continue;
      // Mostly the opponent's pieces, for long runs.
      if (rng() % 4 == 0) {
        own.Add(i);
      } else {
        opponent.Add(i);
      }
    }
    const Bits empty = kCells & ~(own | opponent);
    for (bool wrap_rule : {false, true}) {
      ASSERT_EQ(PlaneMoves(own, opponent, empty, wrap_rule),
                PlaneMovesNarrow(own, opponent, empty, wrap_rule))
          << "set " << n << " wrap " << wrap_rule;
      ASSERT_EQ(AllNeighbours(opponent, wrap_rule), AllNeighboursNarrow(opponent, wrap_rule))
          << "set " << n << " wrap " << wrap_rule;
      const Bits marked = empty & kColumnTops;
      const PlaneFeatures wide = Features(own, opponent, empty, marked, wrap_rule);
      const PlaneFeatures narrow = FeaturesNarrow(own, opponent, empty, marked, wrap_rule);
      ASSERT_EQ(wide.moves, narrow.moves);
      ASSERT_EQ(wide.near_own, narrow.near_own);
      ASSERT_EQ(wide.near_empty, narrow.near_empty);
      ASSERT_EQ(wide.near_marked, narrow.near_marked);
      ASSERT_EQ(PlaneCaptureCounts(own, opponent, empty, wrap_rule).plane,
                PlaneCaptureCountsNarrow(own, opponent, empty, wrap_rule).plane)
          << "set " << n << " wrap " << wrap_rule;
    }
    for (Bits at = empty; at.Any();) {
      const int i = at.PopFirst();
      for (bool wrap_rule : {false, true}) {
        ASSERT_EQ(PlaneFlips(own, opponent, i, wrap_rule),
                  PlaneFlipsNarrow(own, opponent, i, wrap_rule))
            << "set " << n << " cell " << i << " wrap " << wrap_rule;
      }
    }
  }
}

// QV_ENGINE_WORDS, set by the engine_test_words run of these tests, takes the one-word forms on
// any processor; otherwise the vectors are taken wherever the processor has them.
TEST(PlaneMovesTest, TheWordSwitchTakesTheWords) {
  const char* words = std::getenv("QV_ENGINE_WORDS");
  // Unset, empty and "0" all leave the switch off; any other text, such as "1", turns it on. The
  // null test has to come first because getenv returns null for an unset variable.
  const bool forced = words != nullptr && words[0] != '\0' && std::string(words) != "0";
#if defined(__x86_64__) && defined(__GNUC__)
  __builtin_cpu_init();
  const bool vectors = __builtin_cpu_supports("avx2") != 0;
#else
  const bool vectors = false;
#endif
  EXPECT_EQ(WideAvailable(), vectors && !forced);
}

// Puts a count back together from its binary digits, plane p holding the digit worth 2 to the
// power p. A cell set in planes 0, 2 and 3 has 1 + 4 + 8 = 13; seven planes reach 127.
int CountAt(const CaptureCounts& counts, int i) {
  int n = 0;
  for (int p = 0; p < 7; ++p) n |= (counts.plane[p].HasIn(i) ? 1 : 0) << p;
  return n;
}

// Every line of every direction filled from one end: an empty cell, the opponent's pieces and an
// own piece at the far end. The longest lines, of 15 cells, give runs of 13, and a move at the
// empty end turns them all over.
TEST(PlaneMovesTest, EveryRunCountsInFull) {
  int longest = 0;
  for (int d = 0; d < 6; ++d) {
    for (int i = 0; i < Bits::kSize; ++i) {
      if (!kCells.Has(i)) continue;
      Bits opponent;
      // Looks one cell ahead: a cell becomes the opponent's only if another follows it, so end
      // stops on the last cell of the line. On 15 cells from the empty end, that gives 13 opposing
      // pieces and the own piece last. Starting next to the last cell leaves a run of 0, which has
      // to count as no capture.
      int end = i + kSteps[d];
      while (kCells.Has(end + kSteps[d])) {
        opponent.Add(end);
        end += kSteps[d];
      }
      if (!kCells.Has(end)) continue;
      const Bits own = Bits::Of(end);
      const Bits empty = kCells & ~(own | opponent);
      const int run = opponent.Count();
      longest = std::max(longest, run);
      const CaptureCounts wide = PlaneCaptureCounts(own, opponent, empty, false);
      ASSERT_EQ(CountAt(wide, i), run) << "cell " << i << " direction " << d;
      ASSERT_EQ(wide.plane, PlaneCaptureCountsNarrow(own, opponent, empty, false).plane);
      ASSERT_EQ(PlaneFlips(own, opponent, i, false), opponent)
          << "cell " << i << " direction " << d;
      ASSERT_EQ(PlaneFlipsNarrow(own, opponent, i, false), opponent);
      // Without the own piece at the far end nothing is closed.
      ASSERT_TRUE(PlaneFlips(Bits{}, opponent, i, false).Empty());
    }
  }
  // Shows that the walk covered a full line; if it stopped early, the shorter runs would still
  // agree and pass above.
  EXPECT_EQ(longest, 13);
}

TEST(PositionTest, CellRefsAndMovesConvertBothWays) {
  for (int level = 1; level <= 3; ++level) {
    for (const Place& p : EvenFirstOrder()) {
      const CellRef cell{p.x, p.y, level};
      EXPECT_EQ(ToCellRef(FromCellRef(cell)), cell);
    }
  }
  // What names no cell becomes a pass instead of a wrong index: no cell lies at 8,8, and level 4
  // is outside 1 to 3. The way back gives the default CellRef, not the reference that was
  // converted.
  EXPECT_TRUE(FromCellRef({8, 8, 1}).IsPass());
  EXPECT_TRUE(FromCellRef({17, 20, 4}).IsPass());
  EXPECT_EQ(ToCellRef(Move::Pass()), CellRef{});
}

TEST(PositionTest, PassGivesTheTurnAwayAndBack) {
  const Board board;
  Position position = FromBoard(board, GameType::kStandard, false, true);
  const Position before = position;
  Undo undo;
  ASSERT_TRUE(Play(position, Move::Pass(), undo));
  EXPECT_EQ(position.to_move, 1);
  // No piece changes in a pass, yet the key has to agree with the changed turn.
  EXPECT_EQ(position.key, ComputeKey(position));
  Unplay(position, undo);
  EXPECT_EQ(position, before);
}

}  // namespace
}  // namespace qv::engine
