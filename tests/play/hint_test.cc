#include "play/hint.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "play/play.h"
#include "support/headless_game.h"

namespace qv {
namespace {

class HintTest : public HeadlessGameTest {
 protected:
  // Player 1 to move, with exactly these pieces on level 1 of a Standard game.
  void Start(const std::string& script, std::initializer_list<CellRef> player1,
             std::initializer_list<CellRef> player2) {
    StartGame(script);
    game_->turn_flag = true;
    game_->board = Board();
    for (const CellRef& c : player1) game_->board.Set(c, kPlayer1);
    for (const CellRef& c : player2) game_->board.Set(c, kPlayer2);
  }
};

// The hint's line: the status row is 50 at 640x480.
constexpr int kHintRow = 53;

TEST_F(HintTest, WithoutALegalMoveBeepsAndSaysSoAndTheConditionsStay) {
  Start("wait 10000\n", {{1, 2, 1}}, {});
  const Board before = game_->board;
  const int shown = ShowMoveHint(*game_, 0);
  EXPECT_EQ(Beeps(), 1);
  EXPECT_EQ(Row(kHintRow).substr(29, shown), "No move to suggest.");
  EXPECT_EQ(game_->settings.tournament_conditions, kTrue);
  EXPECT_TRUE(game_->board == before);
  EXPECT_EQ(backend_->NowMs(), 0);  // no flash

  EraseMoveHint(*game_, shown);
  EXPECT_EQ(Row(kHintRow), std::string(80, ' '));
}

// Player 1 at (1, 2), player 2 at (1, 4): the only move is (1, 6). MOVE names it and flashes it
// for a second; the turn goes on, the move is the player's to make, and the text goes with the
// turn.
TEST_F(HintTest, NamesTheMoveDuringTheTurnAndClearsTheConditions) {
  Start("wait 100\nclick button 2\nwait 1500\nclick cell 1 6\nwait 100\n", {{1, 2, 1}},
        {{1, 4, 1}});
  game_->settings.time_limit = 30;
  const HumanTurn turn = HumanMove(*game_);
  EXPECT_EQ(turn.end, HumanTurnEnd::kMoved);
  EXPECT_EQ(turn.move, (CellRef{1, 6, 1}));
  EXPECT_EQ(game_->settings.tournament_conditions, kFalse);
  EXPECT_EQ(Beeps(), 0);
  EXPECT_EQ(Row(kHintRow), std::string(80, ' '));
}

}  // namespace
}  // namespace qv
