/*
 * Checks the sentence AidsResultText builds from two piece counts: the winner's count comes first
 * whoever wins, so {3, 4} ends in "4 to 3".
 */
#include "play/aids.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(AidsTest, TheResultNamesTheWinnerAndItsPiecesFirst) {
  const struct {
    PieceCounts counts;
    // Changes only how a winner is named, "You" or "The computer" instead of a player number; a
    // draw names nobody.
    bool against_computer;
    const char* text;
  } cases[] = {
      {{80, 62}, false, "Player 1 wins, 80 to 62."},
      {{62, 80}, false, "Player 2 wins, 80 to 62."},
      {{80, 62}, true, "You win, 80 to 62."},
      {{3, 4}, true, "The computer wins, 4 to 3."},
      {{71, 71}, true, "Drawn game, 71 each."},
      {{0, 0}, false, "Drawn game, 0 each."},
      {{214, 212}, false, "Player 1 wins, 214 to 212."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AidsResultText(c.counts, c.against_computer), c.text);
  }
}

}  // namespace
}  // namespace qv
