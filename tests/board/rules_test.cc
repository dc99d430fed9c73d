/*
 * Checks the rules on small positions whose answers were worked out by hand. CountGains is tested
 * first, as the gain on each level for one place, then MakeMove through the cells it changes, and
 * last FillGainTable against the gains already established for the three-level layout. A vertical
 * step moves y by 2 and a diagonal step moves x and y by 1, since cells exist only where x + y is
 * odd. In the Multi level game a CrossLine also runs through all three levels.
 */
#include "board/rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "fixtures.h"

namespace qv {
namespace {

using testing::BoardWith;
using testing::Differences;
using testing::Piece;

// The order of the values is player 1 to move, wrap rule, game type.
constexpr RuleInputs kPlayer1Standard{true, false, GameType::kStandard};

// Every place with a positive gain on some level.
std::map<std::pair<int, int>, Gains> LegalPlaces(const Board& board, const RuleInputs& rules) {
  // Holding the whole set lets a test compare it in one step, so a legal place too many fails just
  // like one that is missing.
  std::map<std::pair<int, int>, Gains> legal;
  for (const Place& p : EvenFirstOrder()) {
    const Gains gains = CountGains(board, p.x, p.y, rules);
    if (gains.AnyLegal()) legal[{p.x, p.y}] = gains;
  }
  return legal;
}

TEST(CountGainsTest, LegalPlacesOfTheStartLayouts) {
  // A gain of 2 is one captured piece plus the placed one. For player 1 at (7, 8) in the standard
  // layout, the diagonal passes the opponent at (8, 9) and ends on the own piece at (9, 10).
  const Gains g2{{2, 0, 0}};
  const Gains g323{{3, 2, 3}};
  const Gains g222{{2, 2, 2}};
  struct Case {
    const char* name;
    Board board;
    RuleInputs rules;
    std::map<std::pair<int, int>, Gains> expected;
  };
  const Case cases[] = {
      {"standard, player 1",
       testing::StandardLayout1(),
       {true, false, GameType::kStandard},
       {{{7, 8}, g2}, {{9, 8}, g2}, {{7, 12}, g2}, {{9, 12}, g2}}},
      {"standard, player 2",
       testing::StandardLayout1(),
       {false, false, GameType::kStandard},
       {{{6, 9}, g2}, {{6, 11}, g2}, {{10, 9}, g2}, {{10, 11}, g2}}},
      // Levels 1 and 3 add one CrossLine capture each to the capture in the plane.
      {"multi level, player 1",
       testing::ThreeLevelLayout(),
       {true, false, GameType::kMultiLevel},
       {{{7, 6}, g323}, {{9, 6}, g323}, {{7, 10}, g323}, {{9, 10}, g323}}},
      {"3 level, player 1",
       testing::ThreeLevelLayout(),
       {true, false, GameType::kThreeLevel},
       {{{7, 6}, g222}, {{9, 6}, g222}, {{7, 10}, g222}, {{9, 10}, g222}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LegalPlaces(c.board, c.rules), c.expected) << c.name;
  }
}

TEST(CountGainsTest, SmallPositions) {
  const RuleInputs multi{true, false, GameType::kMultiLevel};
  const RuleInputs three{true, false, GameType::kThreeLevel};
  const RuleInputs wrap_on{true, true, GameType::kStandard};
  struct Case {
    const char* name;
    Board board;
    Place at;
    RuleInputs rules;
    Gains expected;
  };
  // Gains add up over the directions, with the placed piece counted once. In "several directions"
  // the walk up captures 1, down and right 2, up and left 1, which makes 4 + 1 = 5. In "wrap rule,
  // both arcs" the walk up from 13 takes 11, 9 and 7 before the own piece at 5. The walk down
  // takes 15, 17 and 19, goes round to 1 and 3, and meets the same piece, so the gain is 3 + 5 + 1
  // = 9.
  const Case cases[] = {
      // (8, 7): the down walk passes (8, 9) and (8, 11) and ends on the empty (8, 13).
      {"open line", testing::StandardLayout1(), {8, 7}, kPlayer1Standard, {}},
      {"no cell", BoardWith({{8, 7, 1, 2}, {8, 6, 1, 1}}), {8, 8}, kPlayer1Standard, {}},
      {"own pieces only",
       BoardWith({{8, 7, 1, 1}, {8, 11, 1, 1}, {7, 10, 1, 1}}),
       {8, 9},
       kPlayer1Standard,
       {}},
      {"several directions",
       BoardWith({{8, 7, 1, 2},
                  {8, 5, 1, 1},
                  {9, 10, 1, 2},
                  {10, 11, 1, 2},
                  {11, 12, 1, 1},
                  {7, 8, 1, 2},
                  {6, 7, 1, 1}}),
       {8, 9},
       kPlayer1Standard,
       {{5, 0, 0}}},
      {"across the levels", BoardWith({{5, 8, 2, 2}, {5, 8, 3, 1}}), {5, 8}, multi, {{2, 0, 0}}},
      {"3 level boards are independent",
       BoardWith({{5, 8, 2, 2}, {5, 8, 3, 1}}),
       {5, 8},
       three,
       {}},
      // A CrossLine never wraps, even where a vertical walk would.
      {"CrossLine beyond the bottom",
       BoardWith({{4, 19, 2, 2}, {4, 1, 3, 1}}),
       {4, 17},
       RuleInputs{true, true, GameType::kMultiLevel},
       {}},
      // Each level counts its own lines: level 1 gains 5, level 2 only has an own piece above.
      {"levels counted apart",
       BoardWith({{8, 7, 1, 2},
                  {8, 5, 1, 1},
                  {9, 10, 1, 2},
                  {10, 11, 1, 2},
                  {11, 12, 1, 1},
                  {7, 8, 1, 2},
                  {6, 7, 1, 1},
                  {8, 7, 2, 1}}),
       {8, 9},
       three,
       {{5, 0, 0}}},
      {"taken on one level, legal on another",
       BoardWith({{8, 9, 1, 2}, {8, 7, 2, 2}, {8, 5, 2, 1}}),
       {8, 9},
       three,
       {{0, 2, 0}}},
      {"standard ignores the other levels",
       BoardWith({{8, 7, 2, 2}, {8, 5, 2, 1}}),
       {8, 9},
       kPlayer1Standard,
       {}},
      // Column 3: the down walk from 16 goes 18, then round to 2.
      {"wrap rule", BoardWith({{3, 18, 1, 2}, {3, 2, 1, 1}}), {3, 16}, wrap_on, {{2, 0, 0}}},
      {"no wrap rule", BoardWith({{3, 18, 1, 2}, {3, 2, 1, 1}}), {3, 16}, kPlayer1Standard, {}},
      // Up and down each count the opponent pieces on their own side of the one own piece.
      {"wrap rule, both arcs",
       BoardWith({{4, 1, 1, 2},
                  {4, 3, 1, 2},
                  {4, 5, 1, 1},
                  {4, 7, 1, 2},
                  {4, 9, 1, 2},
                  {4, 11, 1, 2},
                  {4, 15, 1, 2},
                  {4, 17, 1, 2},
                  {4, 19, 1, 2}}),
       {4, 13},
       wrap_on,
       {{9, 0, 0}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CountGains(c.board, c.at.x, c.at.y, c.rules), c.expected) << c.name;
  }
}

// With wrapping there is no edge to end the walk, and here no own piece or empty cell either until
// it is back at its starting place. It must stop there and capture nothing.
TEST(CountGainsTest, AColumnFullOfOpponentPiecesEndsTheWrappedWalk) {
  Board board;
  for (int y = 2; y <= 18; y += 2) {
    // Place 10 is left empty for the move; the other eight cells of the column belong to player 2.
    if (y != 10) board.Set({5, y, 1}, 2);
  }
  EXPECT_EQ(CountGains(board, 5, 10, {true, true, GameType::kStandard}), Gains{});
}

TEST(CountGainsTest, PlacesOffTheGridGainNothing) {
  // A line from the margin into the grid would capture if the margin place counted as a cell.
  const Board board = BoardWith({{1, 2, 1, 2}, {2, 3, 1, 1}, {15, 2, 1, 2}, {14, 3, 1, 1}});
  // These places have an odd x + y like real cells, so that test alone would not rule them out.
  // From (0, 1) the diagonal would pass (1, 2) and end on the own piece at (2, 3).
  EXPECT_EQ(CountGains(board, 0, 1, kPlayer1Standard), Gains{});
  EXPECT_EQ(CountGains(board, 16, 1, kPlayer1Standard), Gains{});
  EXPECT_EQ(CountGains(board, 17, 20, kPlayer1Standard), Gains{});
}

TEST(MakeMoveTest, MovesTurnOverWhatTheyCapture) {
  struct Case {
    const char* name;
    Board board;
    CellRef move;
    RuleInputs rules;
    std::vector<CellRef> turned;  // besides the placed cell
    PieceCounts counts;
  };
  // The counts are player 1's pieces, then player 2's. In the multi level layout each player
  // starts with 6; player 1 places one and turns over two, which gives 9 to 4.
  const Case cases[] = {
      {"standard layout",
       testing::StandardLayout1(),
       {7, 8, 1},
       kPlayer1Standard,
       {{8, 9, 1}},
       {4, 1}},
      // In the plane (8, 7) on level 1, and along the CrossLine (+1, +1) the middle (8, 7) whose
      // far cell (9, 8) on level 3 is player 1's.
      {"multi level layout",
       testing::ThreeLevelLayout(),
       {7, 6, 1},
       {true, false, GameType::kMultiLevel},
       {{8, 7, 1}, {8, 7, 2}},
       {9, 4}},
      {"across the levels",
       BoardWith({{5, 8, 1, 1}, {5, 8, 2, 2}}),
       {5, 8, 3},
       {true, false, GameType::kMultiLevel},
       {{5, 8, 2}},
       {3, 0}},
      {"several directions",
       BoardWith({{8, 7, 1, 2},
                  {8, 5, 1, 1},
                  {9, 10, 1, 2},
                  {10, 11, 1, 2},
                  {11, 12, 1, 1},
                  {7, 8, 1, 2},
                  {6, 7, 1, 1}}),
       {8, 9, 1},
       kPlayer1Standard,
       {{8, 7, 1}, {9, 10, 1}, {10, 11, 1}, {7, 8, 1}},
       {8, 0}},
      {"wrap rule",
       BoardWith({{3, 18, 1, 2}, {3, 2, 1, 1}}),
       {3, 16, 1},
       {true, true, GameType::kStandard},
       {{3, 18, 1}},
       {3, 0}},
      {"player 2",
       testing::StandardLayout1(),
       {6, 9, 1},
       {false, false, GameType::kStandard},
       {{7, 10, 1}},
       {1, 4}},
  };
  for (const Case& c : cases) {
    // The move is made on a copy, because the untouched position is needed afterwards to find what
    // changed.
    Board board = c.board;
    const MoveResult result = MakeMove(board, c.move, c.rules);
    EXPECT_TRUE(result.made) << c.name;
    EXPECT_EQ(result.flipped, static_cast<int>(c.turned.size())) << c.name;
    std::vector<CellRef> expected = c.turned;
    expected.push_back(c.move);
    std::vector<CellRef> changed = Differences(c.board, board);
    // Differences lists cells by level, then y, then x. The expected cells are sorted the same way
    // so that the vectors can be compared directly.
    auto by_place = [](const CellRef& a, const CellRef& b) {
      return std::tie(a.level, a.y, a.x) < std::tie(b.level, b.y, b.x);
    };
    std::sort(expected.begin(), expected.end(), by_place);
    EXPECT_EQ(changed, expected) << c.name;
    EXPECT_EQ(CountPieces(board, c.rules.game_type), c.counts) << c.name;
  }
}

TEST(MakeMoveTest, IllegalMovesChangeNothing) {
  // A valid capture on level 2. It is refused below in the standard game and accepted at the end
  // in the 3 Level game, which shows that only the level was the reason.
  const Board plane_capture = BoardWith({{8, 7, 2, 2}, {8, 5, 2, 1}});
  struct Case {
    const char* name;
    Board board;
    CellRef move;
    RuleInputs rules;
  };
  // Several of these would be legal but for one condition. The taken cell has a capture above it,
  // "wrap rule off" repeats a position that is legal with the rule on, and "3 level across" is
  // legal in the Multi level game. The forfeit record names level 4, which must be refused before
  // any cell is looked up.
  const Case cases[] = {
      {"taken cell",
       BoardWith({{8, 9, 1, 2}, {8, 7, 1, 2}, {8, 5, 1, 1}}),
       {8, 9, 1},
       kPlayer1Standard},
      {"captures nothing", BoardWith({{8, 7, 1, 1}}), {8, 9, 1}, kPlayer1Standard},
      {"open line", testing::StandardLayout1(), {8, 7, 1}, kPlayer1Standard},
      {"wrap rule off", BoardWith({{3, 18, 1, 2}, {3, 2, 1, 1}}), {3, 16, 1}, kPlayer1Standard},
      // The middle level has no CrossLines of its own.
      {"middle level across",
       BoardWith({{5, 8, 1, 2}, {5, 8, 3, 1}}),
       {5, 8, 2},
       {true, false, GameType::kMultiLevel}},
      {"3 level across",
       BoardWith({{5, 8, 1, 1}, {5, 8, 2, 2}}),
       {5, 8, 3},
       {true, false, GameType::kThreeLevel}},
      {"forfeit record", testing::StandardLayout1(), {17, 20, 4}, kPlayer1Standard},
      {"no cell under the pointer", testing::StandardLayout1(), {0, 0, 1}, kPlayer1Standard},
      {"margin place", BoardWith({{1, 2, 1, 2}, {2, 3, 1, 1}}), {0, 1, 1}, kPlayer1Standard},
      {"level not in play", plane_capture, {8, 9, 2}, kPlayer1Standard},
  };
  for (const Case& c : cases) {
    Board board = c.board;
    const MoveResult result = MakeMove(board, c.move, c.rules);
    EXPECT_FALSE(result.made) << c.name;
    EXPECT_EQ(result.flipped, 0) << c.name;
    EXPECT_EQ(board, c.board) << c.name;
  }
  // The same capture is legal where level 2 is in play.
  Board board = plane_capture;
  EXPECT_TRUE(MakeMove(board, {8, 9, 2}, {true, false, GameType::kThreeLevel}).made);
}

TEST(FillGainTableTest, HoldsTheGainsOfEveryCell) {
  const GainTable table =
      FillGainTable(testing::ThreeLevelLayout(), {true, false, GameType::kMultiLevel});
  for (int level = 1; level <= 3; ++level) {
    for (int x = 1; x <= 15; ++x) {
      for (int y = 1; y <= 19; ++y) {
        // These are the four legal places for player 1 in this layout. The outer levels gain 3
        // through the extra CrossLine capture and the middle one 2. The loops also visit places
        // that are no cells, and those must hold 0.
        const bool legal = (y == 6 || y == 10) && (x == 7 || x == 9);
        EXPECT_EQ(table.At(x, y, level), legal ? (level == 2 ? 2 : 3) : 0) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace qv
