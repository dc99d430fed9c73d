// Move-path counts from the start layouts: a signature of the rules. A change of any of these
// numbers means that the rules changed.
#include <gtest/gtest.h>

#include <string>

#include "board/layouts.h"
#include "board/rules.h"
#include "engine/position.h"

namespace qv::engine {
namespace {

struct PerftCase {
  GameType game_type;
  int layout;
  bool wrap_rule;
  int depth;
  std::uint64_t paths;
  int array_depth;  // the array rules agree this far (they are much slower)
  std::uint64_t array_paths;
};

TEST(PerftTest, MovePathsFromTheStartLayouts) {
  const PerftCase cases[] = {
      {GameType::kStandard, 1, false, 7, 17548, 5, 724},
      {GameType::kStandard, 2, false, 9, 361676, 5, 468},
      // Layout 2 reaches the end of a column within nine plies, where the ring closes.
      {GameType::kStandard, 2, true, 9, 361680, 5, 468},
      {GameType::kMultiLevel, 1, false, 4, 27368, 3, 1996},
      {GameType::kThreeLevel, 1, false, 5, 100668, 2, 132},
  };
  for (const PerftCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << static_cast<int>(c.game_type) << " layout "
                                      << c.layout << " wrap " << c.wrap_rule);
    const Board board = LayoutBoard(c.game_type, c.layout);
    Position position = FromBoard(board, c.game_type, c.wrap_rule, true);
    EXPECT_EQ(Perft(position, c.depth), c.paths);
    EXPECT_EQ(Perft(position, c.array_depth), c.array_paths);
    EXPECT_EQ(CountMovePaths(board, {true, c.wrap_rule, c.game_type}, c.array_depth),
              c.array_paths);
  }
}

}  // namespace
}  // namespace qv::engine
