#include "play/play.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/choosers.h"
#include "board/layouts.h"
#include "platform/headless/headless_backend.h"
#include "play/computer.h"
#include "play/game_files.h"
#include "play/history.h"
#include "screen/clock.h"
#include "screen/error_report.h"
#include "support/headless_game.h"
#include "support/read_all.h"
#include "view/pointer_shapes.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

struct Piece {
  int x, y, level, value;
};

// The pixel at the middle of cell (x, y) at 640x480.
int CellX(int x) { return 14 + 38 * x; }
int CellY(int y) { return 4 + 19 * y; }
std::string At(int x, int y) { return std::to_string(CellX(x)) + " " + std::to_string(CellY(y)); }

// A text dump the script wrote while the code under test ran: the characters of a row and the
// color of one cell.
struct Dump {
  explicit Dump(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    bool colors = false;
    while (std::getline(in, line)) {
      if (line == "--") {
        colors = true;
      } else {
        (colors ? color_rows : rows).push_back(line);
      }
    }
  }
  std::string Row(int row) const {
    return row <= static_cast<int>(rows.size()) ? rows[row - 1] : "";
  }
  int Color(int row, int column) const {
    if (row > static_cast<int>(color_rows.size())) return -1;
    return std::stoi(color_rows[row - 1].substr(column - 1, 1), nullptr, 16);
  }
  std::vector<std::string> rows, color_rows;
};

// A game on the headless backend with the handlers start-up installs: errors on the status line
// and the clock counting ticks.
class PlayFixture : public HeadlessGameTest {
 protected:
  // The game's files and the scripts' dumps go to a directory of this test's own, since tests
  // run side by side.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    work_ = fs::temp_directory_path() / (std::string("qv-play-") + info->test_suite_name() + "-" +
                                         info->name() + "-" + std::to_string(getpid()));
    fs::create_directories(work_);
    home_ = fs::current_path();
    fs::current_path(work_);
  }
  void TearDown() override {
    fs::current_path(home_);
    fs::remove_all(work_);
  }
  void Start(const std::string& script_text, int game_type = 1) {
    StartGame(script_text);
    Platform& p = *platform_;
    p.errors().SetHandler([this](int code) { ReportError(*game_, code); });
    p.RegisterTickHandler([this] { DrawClock(*game_); });
    game_->settings.game_type = static_cast<GameType>(game_type);
    game_->turn_flag = true;
    p.EnableTicks();
  }
  // The start position and the board both hold exactly these pieces.
  void Position(const std::vector<Piece>& pieces) {
    game_->start_position.Clear();
    for (const Piece& piece : pieces) {
      game_->start_position.Set({piece.x, piece.y, piece.level}, piece.value);
    }
    ResetBoardToStart(game_->start_position, game_->game_type(), game_->board);
  }
  void Layout(const std::string& name) {
    std::string layout = name;
    SetUpStartPosition(layout, game_->game_type(), nullptr, game_->start_position, game_->board);
  }
  int ColorAt(int row, int column) {
    return platform_->text().colors()[static_cast<size_t>((row - 1) * 80 + column - 1)];
  }
  int Cell(int x, int y, int level = 1) { return game_->board.At(x, y, level); }

  fs::path work_, home_;
};

// Player 1 at (1, 2), player 2 at (1, 4): player 1's only move is (1, 6), on every level given.
std::vector<Piece> ColumnOneOn(std::initializer_list<int> levels) {
  std::vector<Piece> pieces;
  for (int level : levels) {
    pieces.push_back({1, 2, level, 1});
    pieces.push_back({1, 4, level, 2});
  }
  return pieces;
}

// ---- the human turn ----

TEST_F(PlayFixture, HumanWithoutLegalMoveReturnsAtOnce) {
  Start("wait 100000\n");
  Position({{1, 2, 1, 1}});
  game_->settings.tick_count = 7;
  game_->settings.time_limit = 5;
  const HumanTurn turn = HumanMove(*game_);
  EXPECT_EQ(turn.end, HumanTurnEnd::kNoLegalMove);
  EXPECT_EQ(turn.move, kNoCell);
  EXPECT_EQ(game_->settings.tick_count, 7);
  EXPECT_EQ(backend_->NowMs(), 0);  // not a single input sample
  EXPECT_EQ(Row(52).find("Time"), std::string::npos);
}

TEST_F(PlayFixture, ButtonsChooseTheLevel) {
  const std::string held_right_then_left = "move " + At(1, 6) +
                                           "\npress right\nwait 30\npress left\nwait 30\n"
                                           "release right\nwait 30\nrelease left\n";
  const std::string held_left_then_right =
      "move " + At(1, 6) + "\npress left\nwait 30\npress right\nwait 30\nrelease both\n";
  const struct {
    int game_type;
    std::string input;
    int level;
  } cases[] = {
      {3, "click " + At(1, 6) + "\n", 1},
      {3, "click " + At(1, 6) + " right\n", 2},
      {3, "click " + At(1, 6) + " both\n", 3},
      {3, held_right_then_left, 3},
      {3, held_left_then_right, 3},
      {1, "click " + At(1, 6) + " right\n", 1},
      {1, "click " + At(1, 6) + " both\n", 1},
  };
  for (const auto& c : cases) {
    Start("wait 100\n" + c.input + "wait 100000\n", c.game_type);
    Position(ColumnOneOn({1, 2, 3}));
    const HumanTurn turn = HumanMove(*game_);
    EXPECT_EQ(turn.end, HumanTurnEnd::kMoved) << c.input;
    EXPECT_EQ(turn.move, (CellRef{1, 6, c.level})) << c.input;
    for (int level = 1; level <= LevelsInPlay(game_->game_type()); ++level) {
      EXPECT_EQ(Cell(1, 4, level), level == c.level ? 1 : 2) << c.input << " level " << level;
    }
    EXPECT_EQ(Beeps(), 0) << c.input;
  }
}

TEST_F(PlayFixture, LevelThreeMoveEndsTheTurnOnlyWhenBothButtonsAreUp) {
  // Player 1 plays (1, 6) on level 3 with both buttons and drags them to (15, 6), where player 2
  // could play on level 3, before letting go. Player 2's turn must not take that for a move.
  Start("move " + At(1, 6) + "\nwait 50\npress left\nwait 10\npress right\nwait 30\nmove " +
            At(15, 6) + "\nwait 200\nrelease both\nwait 1000\n",
        3);
  Position({{1, 2, 3, 1}, {1, 4, 3, 2}, {15, 2, 3, 2}, {15, 4, 3, 1}});
  EXPECT_EQ(HumanMove(*game_).end, HumanTurnEnd::kMoved);
  EXPECT_EQ(Cell(1, 6, 3), 1);
  EXPECT_GE(backend_->NowMs(), 290);
  game_->turn_flag = false;
  EXPECT_THROW(HumanMove(*game_), ProgramStop);  // still waiting when the script ends
  EXPECT_EQ(Cell(15, 6, 3), 0);
  EXPECT_EQ(Beeps(), 0);
}

TEST_F(PlayFixture, WrongLevelIsAnIllegalMoveAndTheTurnGoesOn) {
  // Legal on level 2 only: the pointer shows the box, the left button's level 1 is refused.
  Start("wait 100\nclick " + At(1, 6) + "\nwait 500\nclick " + At(1, 6) + " right\nwait 100000\n",
        3);
  Position({{1, 2, 2, 1}, {1, 4, 2, 2}});
  EXPECT_EQ(HumanMove(*game_).move, (CellRef{1, 6, 2}));
  EXPECT_EQ(Beeps(), 1);
  EXPECT_EQ(Cell(1, 4, 2), 1);
  // The message was cleared by the second attempt.
  EXPECT_EQ(Row(51).substr(31, 16), std::string(16, ' '));
}

TEST_F(PlayFixture, IllegalMoveMessageStaysUntilTheNextAttempt) {
  Start("wait 100\nclick " + At(1, 6) + "\nwait 500\n", 3);
  Position({{1, 2, 2, 1}, {1, 4, 2, 2}});
  EXPECT_THROW(HumanMove(*game_), ProgramStop);
  EXPECT_EQ(Row(51).substr(31, 16), "Illegal move... ");
  EXPECT_EQ(ColorAt(51, 32), 10);
}

TEST_F(PlayFixture, MoveIsMadeWhereTheButtonWentDown) {
  // (1, 6) is legal and (3, 6) is not; the button goes down on the first and up on the second.
  Start("wait 100\nmove " + At(1, 6) + "\npress left\nwait 50\nmove " + At(3, 6) +
        "\nwait 50\nrelease left\nwait 100000\n");
  Position(ColumnOneOn({1}));
  EXPECT_EQ(HumanMove(*game_).move, (CellRef{1, 6, 1}));
  EXPECT_EQ(Cell(1, 6), 1);
  EXPECT_EQ(Cell(1, 4), 1);
}

TEST_F(PlayFixture, ClickWhereNoLevelIsLegalDoesNothing) {
  Start("wait 100\nclick " + At(3, 6) + "\nclick " + At(1, 3) + "\nwait 300\nclick " + At(1, 6) +
        "\nwait 100000\n");
  Position(ColumnOneOn({1}));
  EXPECT_EQ(HumanMove(*game_).end, HumanTurnEnd::kMoved);
  EXPECT_EQ(Beeps(), 0);
  EXPECT_EQ(Cell(1, 6), 1);
  EXPECT_GE(backend_->NowMs(), 400);
}

TEST_F(PlayFixture, GiveEndsTheTurnAndClearsTournamentConditions) {
  Start("wait 100\nclick 30 450\nwait 100000\n");
  Position(ColumnOneOn({1}));
  const Board before = game_->board;
  const HumanTurn turn = HumanMove(*game_);
  EXPECT_EQ(turn.end, HumanTurnEnd::kPassed);
  EXPECT_EQ(turn.move, kNoCell);
  EXPECT_EQ(game_->settings.tournament_conditions, kFalse);
  EXPECT_TRUE(game_->board == before);
}

TEST_F(PlayFixture, PressLeftOverOnGiveGivesTheTurnAwayAtOnce) {
  Start("wait 100000\n");
  Position(ColumnOneOn({1}));
  backend_->Pointer().x = 30;
  backend_->Pointer().y = 450;
  backend_->Pointer().left_presses = 1;  // made while the computer was thinking
  EXPECT_EQ(HumanMove(*game_).end, HumanTurnEnd::kPassed);
  EXPECT_EQ(game_->settings.tournament_conditions, kFalse);
  EXPECT_LT(backend_->NowMs(), 10);
}

TEST_F(PlayFixture, QuitLeavesTheBoardAndTheConditions) {
  Start("wait 100\nclick 550 450\nwait 100000\n");
  Position(ColumnOneOn({1}));
  const Board before = game_->board;
  EXPECT_EQ(HumanMove(*game_).end, HumanTurnEnd::kQuit);
  EXPECT_TRUE(game_->board == before);
  EXPECT_EQ(game_->settings.tournament_conditions, kTrue);
}

TEST_F(PlayFixture, TimeLimitCountsDownThenPassesTheTurn) {
  // Ticks fall due at every whole second; the time starts after the search for a move.
  Start("wait 1500\ndump t1.txt\nwait 1600\ndump t0.txt\nwait 100000\n");
  Position(ColumnOneOn({1}));
  game_->settings.time_limit = 3;
  const HumanTurn turn = HumanMove(*game_);
  EXPECT_EQ(turn.end, HumanTurnEnd::kPassed);
  EXPECT_EQ(turn.move, kNoCell);
  // Three ticks, then the two seconds of the message with the clock stopped.
  EXPECT_GE(backend_->NowMs(), 5000);
  EXPECT_LT(backend_->NowMs(), 5100);
  EXPECT_EQ(game_->settings.tick_count, 3);
  EXPECT_EQ(game_->settings.tournament_conditions, kFalse);
  EXPECT_EQ(Beeps(), 1);
  EXPECT_EQ(Dump("t1.txt").Row(52).substr(67), "Time : 2     ");
  const Dump expired("t0.txt");
  EXPECT_EQ(expired.Row(52).substr(27, 28), "Time limit expired for move.");
  EXPECT_EQ(expired.Color(52, 28), 15);
  EXPECT_EQ(expired.Row(52).substr(67), "Time : 0     ");
  EXPECT_EQ(Row(52).substr(27, 30), std::string(30, ' '));
}

TEST_F(PlayFixture, TimeRunsOutAtTheFirstPassAfterAHeldButton) {
  // The left button is held on a cell that is legal on level 2 only, past the limit of one
  // second: the pass after it tries level 1 in vain and prints the remainder, -1, once.
  Start("move " + At(1, 6) + "\nwait 100\npress left\nwait 2400\nrelease left\nwait 100000\n", 3);
  Position({{1, 2, 2, 1}, {1, 4, 2, 2}});
  game_->settings.time_limit = 1;
  EXPECT_EQ(HumanMove(*game_).end, HumanTurnEnd::kPassed);
  EXPECT_EQ(Beeps(), 2);
  EXPECT_EQ(Row(52).substr(67, 9), "Time :-1 ");
  EXPECT_EQ(Cell(1, 4, 2), 2);
  EXPECT_GE(backend_->NowMs(), 4500);
}

TEST_F(PlayFixture, SaveDuringTheTurnWritesTheFileAndTheTurnGoesOn) {
  Start("wait 100\nclick 480 450\nwait 100\nclick " + At(1, 6) + "\nwait 100000\n");
  Position(ColumnOneOn({1}));
  game_->turn_flag = true;
  EXPECT_EQ(HumanMove(*game_).end, HumanTurnEnd::kMoved);
  EXPECT_TRUE(fs::exists(kSavedGameFile));
  EXPECT_EQ(fs::file_size(kSavedGameFile), 4 * 5u + 426 * 5u);
  EXPECT_EQ(Cell(1, 6), 1);
}

// ---- the computer's turn ----

TEST_F(PlayFixture, ComputerTakesTheFirstLargestGainAndFlashesIt) {
  Start("wait 100000\n");
  Layout("1");
  game_->turn_flag = false;
  // All four moves gain 2; (6, 9) comes first in even-first order.
  EXPECT_EQ(ComputerMove(*game_), (CellRef{6, 9, 1}));
  EXPECT_EQ(Cell(6, 9), 2);
  EXPECT_EQ(Cell(7, 10), 2);
  EXPECT_EQ(CountPieces(game_->board, GameType::kStandard), (PieceCounts{1, 4}));
  EXPECT_GE(backend_->NowMs(), 1000);  // the flash
  EXPECT_LT(backend_->NowMs(), 1100);
  EXPECT_EQ(platform_->pointer_visibility(), 0);
}

TEST_F(PlayFixture, ComputerWithoutLegalMoveDrawsNothing) {
  Start("wait 100000\n");
  Position({{1, 2, 1, 1}});
  game_->turn_flag = false;
  const Board before = game_->board;
  for (int skill = 1; skill <= 4; ++skill) {
    game_->settings.skill_level = static_cast<SkillLevel>(skill);
    EXPECT_EQ(ComputerMove(*game_), std::nullopt) << skill;
  }
  EXPECT_TRUE(game_->board == before);
  EXPECT_EQ(backend_->NowMs(), 0);
}

TEST_F(PlayFixture, SkillLevelPicksTheChooser) {
  // Player 2 can gain 3 in the middle at (4, 5) or 2 on the top edge at (8, 1).
  const std::vector<Piece> position = {
      {8, 5, 1, 2}, {8, 3, 1, 1}, {4, 7, 1, 1}, {4, 9, 1, 1}, {4, 11, 1, 2}};
  const struct {
    int skill;
    CellRef move;
  } cases[] = {{1, {4, 5, 1}}, {3, {8, 1, 1}}, {4, {8, 1, 1}}, {9, {4, 5, 1}}};
  for (const auto& c : cases) {
    Start("wait 100000\n");
    Position(position);
    game_->turn_flag = false;
    game_->settings.skill_level = static_cast<SkillLevel>(c.skill);
    EXPECT_EQ(ComputerMove(*game_), c.move) << c.skill;
    EXPECT_EQ(game_->board.At(c.move), 2) << c.skill;
  }
}

// At thirty times of day in turn: "Most pieces" always takes the larger gain and "Inteligent"
// (and "Deep thought" as it) always the edge, while "Random move" takes each of the two.
TEST_F(PlayFixture, EachSkillLevelPlaysItsOwnChooserAtAnyTimeOfDay) {
  const std::vector<Piece> position = {
      {8, 5, 1, 2}, {8, 3, 1, 1}, {4, 7, 1, 1}, {4, 9, 1, 1}, {4, 11, 1, 2}};
  const CellRef middle{4, 5, 1}, edge{8, 1, 1};
  const struct {
    int skill;
    int middles;  // of the thirty moves, those at (4, 5); the rest are at (8, 1)
  } cases[] = {{1, 30}, {3, 0}, {4, 0}};
  std::map<int, int> middles;
  for (int skill = 1; skill <= 4; ++skill) {
    for (int second = 10; second < 40; ++second) {
      Start("time 14:05:" + std::to_string(second) + "\nwait 100000\n");
      Position(position);
      game_->turn_flag = false;
      game_->settings.skill_level = static_cast<SkillLevel>(skill);
      const std::optional<CellRef> move = ComputerMove(*game_);
      ASSERT_TRUE(move == middle || move == edge) << skill;
      if (move == middle) ++middles[skill];
    }
  }
  for (const auto& c : cases) EXPECT_EQ(middles[c.skill], c.middles) << c.skill;
  EXPECT_GT(middles[2], 5);
  EXPECT_LT(middles[2], 25);
}

TEST_F(PlayFixture, RandomMoveIsReseededFromTheTimeOfDayAtEveryCall) {
  // The same time of day gives the same choice, whatever was drawn before. Twelve legal moves
  // on the two levels the random tries reach.
  std::vector<Piece> position;
  for (int level = 1; level <= 2; ++level) {
    for (int x = 2; x <= 12; x += 2) {
      position.push_back({x, 9, level, 1});
      position.push_back({x, 11, level, 2});
    }
  }
  std::vector<CellRef> chosen;
  for (int run = 0; run < 2; ++run) {
    Start("wait 100000\n", 3);
    Position(position);
    game_->turn_flag = false;
    game_->settings.skill_level = SkillLevel::kRandomMove;
    if (run == 1) platform_->RandomNumber();
    const GainTable gains = FillGainTable(game_->board, game_->Rules());
    chosen.push_back(ChooseComputerMove(*game_, gains));
    EXPECT_GT(gains.At(chosen.back().x, chosen.back().y, chosen.back().level), 0);
  }
  EXPECT_EQ(chosen[0], chosen[1]);
}

// ---- the turn loop ----

TEST_F(PlayFixture, TwoForfeitsInARowEndTheGame) {
  // Nobody can move. The click during the first message was made before "Game over" showed and
  // does not end the wait.
  Start(
      "wait 1000\ndump first.txt\nclick 300 200\nwait 2000\ndump second.txt\nwait 2000\n"
      "dump over.txt\nclick 300 200\nwait 100000\n");
  Position({{1, 2, 1, 1}});
  game_->settings.player_mode = PlayerMode::kPlayerVsComputer;
  PlayGame(*game_);
  EXPECT_EQ(game_->settings.game_in_progress, kFalse);
  const Dump first("first.txt"), second("second.txt"), over("over.txt");
  EXPECT_EQ(first.Row(51).substr(29, 27), "You must forfeit your move.");
  EXPECT_EQ(first.Color(51, 30), 10);
  EXPECT_EQ(second.Row(51).substr(29, 27), "I must forfeit my move.    ");
  EXPECT_EQ(second.Color(51, 30), 12);
  EXPECT_EQ(over.Row(51).substr(29, 31), "Game over. Click either button.");
  EXPECT_EQ(over.Color(51, 30), 14);
  EXPECT_GE(backend_->NowMs(), 5000);
  EXPECT_EQ(Beeps(), 3);
  // Only the first forfeit is recorded.
  EXPECT_EQ(game_->history.count, 1);
  EXPECT_EQ(game_->history.moves[0], kNoCell);
}

TEST_F(PlayFixture, AMoveBetweenTwoForfeitsKeepsTheGameGoing) {
  // Player 1 cannot move; the computer takes (1, 4) with (1, 6), and player 1, without pieces,
  // forfeits again before the computer, with nothing left to take, ends the game.
  Start("wait 20000\nclick 300 200\nwait 100000\n");
  Position({{1, 2, 1, 2}, {1, 4, 1, 1}});
  PlayGame(*game_);
  ASSERT_EQ(game_->history.count, 3);
  EXPECT_EQ(game_->history.moves[0], kNoCell);
  EXPECT_EQ(game_->history.moves[1], (CellRef{1, 6, 1}));
  EXPECT_EQ(game_->history.moves[2], kNoCell);
  EXPECT_EQ(Cell(1, 4), 2);
  EXPECT_EQ(Row(56).substr(32, 6), "  0  3");
}

TEST_F(PlayFixture, GiveBetweenTwoForfeitsKeepsTheGameGoingAndQuitKeepsItInProgress) {
  // Two players; player 1 has no move, player 2 gives the turn away and then quits.
  Start("wait 2500\nclick 30 450\nwait 2500\ndump after.txt\nclick 550 450\nwait 100000\n");
  Position({{1, 2, 1, 2}, {1, 4, 1, 1}});
  game_->settings.player_mode = PlayerMode::kTwoPlayerLocal;
  PlayGame(*game_);
  EXPECT_EQ(game_->settings.game_in_progress, kTrue);
  EXPECT_FALSE(game_->turn_flag);  // QUIT keeps player 2 to move
  ASSERT_EQ(game_->history.count, 3);
  EXPECT_EQ(game_->history.moves[1].x, 0);
  EXPECT_EQ(game_->history.moves[1].y, 0);
  const Dump after("after.txt");
  EXPECT_EQ(after.Row(52).substr(0, 22), "Changes made in game. ");
  EXPECT_EQ(after.Color(52, 1), 15);
}

TEST_F(PlayFixture, NewGameShowsTournamentConditionsAndTheScoresOfAllLevels) {
  Start("wait 100\ndump start.txt\nclick 550 450\nwait 100000\n", 2);
  Layout("1");
  game_->settings.player_mode = PlayerMode::kTwoPlayerLocal;
  game_->settings.first_mover = kTrue;  // player 2 first
  game_->turn_flag = true;
  game_->history.index = 5;
  PlayGame(*game_);
  EXPECT_FALSE(game_->turn_flag);
  EXPECT_EQ(game_->history.index, 0);
  const Dump start("start.txt");
  EXPECT_EQ(start.Row(52).substr(0, 22), "Tournament Conditions.");
  EXPECT_EQ(start.Color(52, 1), 11);
  EXPECT_EQ(start.Row(55).substr(29, 17), "Current scores : ");
  EXPECT_EQ(start.Color(55, 30), 11);
  EXPECT_EQ(start.Row(56).substr(32, 6), "  6  6");
  EXPECT_EQ(start.Color(56, 35), 10);
  EXPECT_EQ(start.Color(56, 38), 12);
}

TEST_F(PlayFixture, FullHistoryEndsTheGameInsteadOfOverrunning) {
  Start("wait 100\nclick 30 450\nwait 500\ndump full.txt\nclick 300 200\nwait 100000\n");
  Position(ColumnOneOn({1}));
  game_->settings.player_mode = PlayerMode::kTwoPlayerLocal;
  game_->settings.game_in_progress = kTrue;
  game_->history.index = game_->history.count = MoveHistory::kCapacity - 1;
  PlayGame(*game_);
  EXPECT_EQ(game_->history.count, MoveHistory::kCapacity);
  EXPECT_EQ(game_->settings.game_in_progress, kFalse);
  const Dump full("full.txt");
  EXPECT_EQ(full.Row(53).substr(29, 18), "Move history full.");
  EXPECT_EQ(full.Row(51).substr(29, 31), "Game over. Click either button.");
  // No room, no write.
  EXPECT_FALSE(RecordMove(game_->history, {1, 6, 1}));
  EXPECT_EQ(game_->history.index, MoveHistory::kCapacity);
}

// ---- history and replay ----

// A short game of two players from Standard layout 1: three moves, a GIVE and a forfeit.
class ReplayFixture : public PlayFixture {
 protected:
  void Play(const std::string& script) {
    Start(script);
    Layout("1");
    const CellRef turns[] = {{7, 8, 1}, {6, 9, 1}, kNoCell, {5, 10, 1}, kNoCell};
    game_->turn_flag = true;
    for (const CellRef& turn : turns) {
      MakeMove(game_->board, turn, game_->Rules());
      ASSERT_TRUE(RecordMove(game_->history, turn));
      game_->turn_flag = !game_->turn_flag;
    }
    final_ = game_->board;
    final_turn_ = game_->turn_flag;
  }
  Board final_;
  bool final_turn_ = true;
};

TEST_F(ReplayFixture, ReplayEndsOnTheFinalPosition) {
  Play("wait 5000\ndump done.txt\nclick 300 200\nwait 100000\n");
  // Show the start position first, so that the replay has to rebuild the game.
  ResetBoardToStart(game_->start_position, game_->game_type(), game_->board);
  ReplayGame(*game_);
  EXPECT_TRUE(game_->board == final_);
  EXPECT_EQ(game_->turn_flag, final_turn_);
  EXPECT_EQ(game_->history.index, 5);
  EXPECT_EQ(game_->history.count, 5);
  // One second for each of the three moves; turns without a move take none.
  const Dump done("done.txt");
  EXPECT_EQ(done.Row(53).substr(24, 47), "Replay finished. Click either button to return.");
  EXPECT_EQ(Beeps(), 1);
}

TEST_F(ReplayFixture, ReplayTakesThreeSecondsForThreeMoves) {
  Play("wait 2900\ndump running.txt\nwait 200\ndump done.txt\nclick 300 200\nwait 100000\n");
  ReplayGame(*game_);
  const Dump running("running.txt"), done("done.txt");
  EXPECT_EQ(running.Row(51).substr(25, 26), "Game Replay in progress...");
  EXPECT_EQ(running.Row(53).substr(24, 28), "Click either button to exit.");
  EXPECT_EQ(running.Color(51, 26), 15);
  EXPECT_EQ(done.Row(53).substr(24, 16), "Replay finished.");
}

TEST_F(ReplayFixture, ClickStopsTheReplayAndPlayGoesOnFromThere) {
  // The click falls in the second move's flash: the replay stops after that move.
  Play("wait 1500\nclick 300 200\nwait 100000\n");
  ReplayGame(*game_);
  EXPECT_EQ(game_->history.index, 2);
  EXPECT_EQ(game_->history.count, 5);
  EXPECT_TRUE(game_->turn_flag);
  EXPECT_EQ(Cell(7, 8), 1);
  EXPECT_EQ(Cell(6, 9), 2);
  EXPECT_EQ(Cell(5, 10), 0);
  // The next turn played drops the rest of the old game.
  ASSERT_TRUE(RecordMove(game_->history, {9, 12, 1}));
  EXPECT_EQ(game_->history.count, 3);
  EXPECT_FALSE(NextRecordedMove(game_->history));
}

TEST_F(PlayFixture, ReplayOfNoGameShowsTheStartAndFinishesAtOnce) {
  Start("wait 100\ndump done.txt\nclick 300 200\nwait 100000\n");
  Layout("1");
  game_->board.Clear();
  ReplayGame(*game_);
  EXPECT_EQ(CountPieces(game_->board, GameType::kStandard), (PieceCounts{2, 2}));
  EXPECT_EQ(Dump("done.txt").Row(53).substr(24, 16), "Replay finished.");
}

// ---- the saved game ----

TEST_F(PlayFixture, SavedGameOfStandardLayoutOne) {
  Start("wait 100000\n");
  Layout("1");
  game_->turn_flag = true;
  SaveGameFile(*game_);
  // Written out by the description of the file: lines 39 and 40 are the cells (8, 9) and
  // (8, 11), lines 106 and 115 the cells (7, 10) and (9, 10).
  std::string expected = " 1 \r\n 1 \r\n 1 \r\n-1 \r\n";
  for (int line = 5; line <= 430; ++line) {
    expected += (line == 39 || line == 40)     ? " 2 \r\n"
                : (line == 106 || line == 115) ? " 1 \r\n"
                                               : " 0 \r\n";
  }
  EXPECT_EQ(ReadAll(kSavedGameFile), expected);
  EXPECT_EQ(game_->settings.error_flag, kFalse);
  // A second save replaces the file.
  game_->settings.game_type = GameType::kThreeLevel;
  game_->turn_flag = false;
  SaveGameFile(*game_);
  expected.replace(0, 20, " 3 \r\n 1 \r\n 1 \r\n 0 \r\n");
  EXPECT_EQ(ReadAll(kSavedGameFile), expected);
}

TEST_F(PlayFixture, SaveErrorIsReportedOnceAndPlayGoesOn) {
  // A directory in the way of the file, and a device that is always full.
  const struct {
    const char* message;
    bool full_device;
  } cases[] = {{"ERROR - Path/File access error.", false}, {"ERROR - Disk full.", true}};
  for (const auto& c : cases) {
    fs::remove_all(kSavedGameFile);
    if (c.full_device) {
      if (!fs::exists("/dev/full")) continue;
      fs::create_symlink("/dev/full", kSavedGameFile);
    } else {
      fs::create_directory(kSavedGameFile);
    }
    // Two clicks: one to take the message away, one that a second report would swallow.
    Start("wait 100\nclick 300 200\nwait 100\nclick 300 200\nwait 100000\n");
    Layout("1");
    SaveGameFile(*game_);
    EXPECT_EQ(game_->settings.error_flag, kTrue) << c.message;
    EXPECT_EQ(Beeps(), 1) << c.message;
    EXPECT_EQ(Row(50).substr(0, std::string(c.message).size()), c.message);
    EXPECT_LT(backend_->NowMs(), 200) << c.message;
    fs::remove_all(kSavedGameFile);
  }
}

// ---- demo mode ----

TEST_F(PlayFixture, DemoWithoutMovesPassesUntilAKey) {
  Start("wait 700\nkey x\nwait 100000\n");
  Position({{1, 2, 1, 1}, {5, 6, 1, 2}});
  const Board before = game_->board;
  RunDemo(*game_);
  EXPECT_TRUE(game_->board == before);
  EXPECT_GE(backend_->NowMs(), 700);
  EXPECT_LT(backend_->NowMs(), 720);
  EXPECT_TRUE(platform_->ReadKey().empty());  // the key was taken
  EXPECT_EQ(Row(50).substr(26, 28), "Quorvinta demonstation mode.");
  EXPECT_EQ(Row(52).substr(26, 28), "Click either button to exit.");
}

// "Click either button to exit.": the left button, the right one and a key each end the demo
// at the first look after the move under way.
TEST_F(PlayFixture, DemoEndsOnEitherButtonOrAKey) {
  for (const char* end : {"click 300 200", "click 300 200 right", "key x"}) {
    Start(std::string("wait 2500\n") + end + "\nwait 100000\n");
    Layout("1");
    RunDemo(*game_);
    EXPECT_GE(backend_->NowMs(), 2500) << end;
    EXPECT_LT(backend_->NowMs(), 3600) << end;
  }
}

// The hourglass of the demo does not stay on in the main menu that follows.
TEST_F(PlayFixture, DemoGivesTheCrossBackWhenItEnds) {
  Start("wait 2500\nclick 300 200\nwait 100000\n");
  Layout("1");
  SetCrossPointer(*game_);
  const PointerImage cross = platform_->pointer_image();
  UsePointerShape(*platform_, PointerShapeId::kHourglass);
  ASSERT_NE(platform_->pointer_image().cursor_mask, cross.cursor_mask);
  RunDemo(*game_);
  EXPECT_EQ(platform_->pointer_image().cursor_mask, cross.cursor_mask);
  EXPECT_EQ(platform_->pointer_image().screen_mask, cross.screen_mask);
}

TEST_F(PlayFixture, DemoEndsOnAKeyTypedDuringItNotOnOneFromBefore) {
  // "b" comes during the flash of the third move, which it cuts short.
  Start("wait 10\nkey a\nwait 2490\nkey b\nwait 100000\n");
  Layout("1");
  while (backend_->NowMs() < 100) platform_->Step();
  RunDemo(*game_);
  EXPECT_GE(backend_->NowMs(), 2500);
  EXPECT_LT(backend_->NowMs(), 2510);
  EXPECT_TRUE(platform_->ReadKey().empty());  // "b" was taken
}

TEST_F(PlayFixture, DemoRestartsOnlyAfterTwoMoves) {
  Start("wait 2500\nclick 300 200\nwait 100000\n");
  // Player 2 takes (1, 4) with (1, 6); player 1 is left without pieces after one move, so the
  // stuck sides only pass and no second move follows.
  Position({{1, 2, 1, 2}, {1, 4, 1, 1}});
  RunDemo(*game_);
  EXPECT_EQ(Cell(1, 4), 2);
  EXPECT_EQ(Cell(1, 6), 2);
  EXPECT_LT(backend_->NowMs(), 2600);

  // The same, and player 1 takes (15, 4) with (15, 6) in the other corner: after these two
  // moves player 2 is stuck, the board goes back to the start and player 1 moves again.
  Start("wait 2500\nclick 300 200\nwait 100000\n");
  Position({{1, 2, 1, 2}, {1, 4, 1, 1}, {15, 2, 1, 1}, {15, 4, 1, 2}});
  game_->turn_flag = false;
  RunDemo(*game_);
  EXPECT_EQ(Cell(1, 4), 1);
  EXPECT_EQ(Cell(1, 6), 0);
  EXPECT_EQ(Cell(15, 4), 1);
  EXPECT_EQ(Cell(15, 6), 1);
  EXPECT_FALSE(game_->turn_flag);
}

// ---- the scenarios' saved games, checked against the rules ----

// A turn of a scenario: a move, a turn without one, or the computer's choice by a rule that
// leaves it no freedom.
struct Turn {
  enum Kind { kMove, kPass, kMostPieces, kPositional, kAnyLegal } kind = kMove;
  CellRef cell{};
};
Turn M(int x, int y, int level = 1) { return {Turn::kMove, {x, y, level}}; }
const Turn kPass{Turn::kPass, {}};
const Turn kMost{Turn::kMostPieces, {}};
const Turn kPositional{Turn::kPositional, {}};
const Turn kAny{Turn::kAnyLegal, {}};

struct SavedScenario {
  const char* name;
  int game_type, player_mode, skill_level;
  bool wrap_rule;
  const char* start;  // an internal layout number or the scenario's board setup file
  bool player1_first;
  std::vector<Turn> turns;
};

std::vector<int> SavedLines(const std::string& file) {
  std::vector<int> values;
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    EXPECT_EQ(line.size() >= 2 ? line.substr(line.size() - 2) : line, " \r") << file;
    values.push_back(std::stoi(line));
  }
  return values;
}

class SavedScenarioTest : public ::testing::TestWithParam<SavedScenario> {};

TEST_P(SavedScenarioTest, BoardFollowsTheRules) {
  const SavedScenario& c = GetParam();
  const std::string dir = std::string(QV_SCENARIOS) + "/" + c.name;
  const auto game_type = static_cast<GameType>(c.game_type);
  StartPosition start;
  Board board;
  std::string layout = c.start;
  SetUpStartPosition(
      layout, game_type,
      [&dir](const std::string& name) -> std::optional<std::string> {
        return ReadAll(dir + "/" + name);
      },
      start, board);
  bool player1 = c.player1_first;
  std::vector<CellRef> any_of;
  for (const Turn& turn : c.turns) {
    const RuleInputs rules{player1, c.wrap_rule, game_type};
    const GainTable gains = FillGainTable(board, rules);
    CellRef cell = turn.cell;
    if (turn.kind == Turn::kMostPieces) cell = ChooseMostPieces(gains);
    if (turn.kind == Turn::kPositional) {
      // Only a choice that no draw can change is worth checking here.
      cell = ChoosePositionalMove(gains, game_type, [] {
        ADD_FAILURE() << "the positional choice needed a random draw";
        return 0.5;
      });
    }
    if (turn.kind == Turn::kAnyLegal) {
      // The last turn: the saved board must show one of the legal moves.
      for (int level = 1; level <= 3; ++level) {
        for (const Place& p : EvenFirstOrder()) {
          if (gains.At(p.x, p.y, level) > 0) any_of.push_back({p.x, p.y, level});
        }
      }
      break;
    }
    if (turn.kind != Turn::kPass) {
      EXPECT_TRUE(MakeMove(board, cell, rules).made) << c.name << " " << cell.x << "," << cell.y;
    }
    player1 = !player1;
  }
  const std::vector<int> saved = SavedLines(dir + "/expected/SAVEGAME.QRV");
  ASSERT_EQ(saved.size(), 430u) << c.name;
  EXPECT_EQ(saved[0], c.game_type);
  EXPECT_EQ(saved[1], c.player_mode);
  EXPECT_EQ(saved[2], c.skill_level);
  auto matches = [&](const Board& b, bool p1) {
    if (saved[3] != (p1 ? -1 : 0)) return false;
    size_t line = 4;
    for (int level = 1; level <= 3; ++level) {
      for (const Place& p : EvenFirstOrder()) {
        if (saved[line++] != b.At(p.x, p.y, level)) return false;
      }
    }
    return true;
  };
  if (any_of.empty()) {
    EXPECT_TRUE(matches(board, player1)) << c.name;
  } else {
    int found = 0;
    for (const CellRef& cell : any_of) {
      Board b = board;
      MakeMove(b, cell, {player1, c.wrap_rule, game_type});
      found += matches(b, !player1);
    }
    EXPECT_EQ(found, 1) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Play, SavedScenarioTest,
    ::testing::Values(
        SavedScenario{"play_save_layout1", 1, 1, 1, false, "1", true, {}},
        SavedScenario{"play_two_player_standard",
                      1,
                      2,
                      1,
                      false,
                      "1",
                      true,
                      {M(7, 8), M(8, 7), M(9, 8), M(6, 9), M(7, 12), M(10, 11)}},
        SavedScenario{"play_two_player_multi",
                      2,
                      2,
                      1,
                      false,
                      "1",
                      true,
                      {M(7, 6, 1), M(6, 7, 2), M(9, 10, 3), M(10, 7, 1), M(5, 6, 2)}},
        SavedScenario{"play_two_player_three_level",
                      3,
                      2,
                      1,
                      false,
                      "1",
                      true,
                      {M(7, 6, 1), M(6, 7, 2), M(9, 10, 3), M(8, 5, 1), M(7, 10, 2), M(10, 9, 3)}},
        SavedScenario{"play_direct_clicks_multi",
                      2,
                      2,
                      1,
                      false,
                      "1",
                      true,
                      {M(7, 6, 1), M(6, 7, 2), M(9, 10, 3), M(10, 7, 1), M(5, 6, 2)}},
        SavedScenario{"play_direct_clicks_three_level",
                      3,
                      2,
                      1,
                      false,
                      "1",
                      true,
                      {M(7, 6, 1), M(6, 7, 2), M(9, 10, 3), M(8, 5, 1), M(7, 10, 2), M(10, 9, 3)}},
        SavedScenario{"play_skill_1_most_pieces", 1, 1, 1, false, "SKILL.QBS", false, {kMost}},
        SavedScenario{"play_skill_2_random", 1, 1, 2, false, "SKILL.QBS", false, {kAny}},
        SavedScenario{
            "play_skill_3_intelligent", 1, 1, 3, false, "SKILL.QBS", false, {kPositional}},
        SavedScenario{
            "play_skill_4_deep_thought", 1, 1, 4, false, "SKILL.QBS", false, {kPositional}},
        SavedScenario{
            "play_quit_cont", 1, 1, 1, false, "1", true, {M(7, 8), kMost, M(7, 12), kMost}},
        SavedScenario{
            "play_replay_early_cont", 1, 1, 1, false, "1", true, {M(7, 8), kMost, M(5, 10), kMost}},
        SavedScenario{"play_time_out", 1, 1, 1, false, "1", true, {kPass, kMost, M(7, 12), kMost}},
        SavedScenario{"play_give_350", 1, 1, 1, false, "1", true, {kPass, kMost, M(7, 8), kMost}},
        SavedScenario{"play_wrap_rule", 1, 2, 1, true, "WRAP.QBS", true, {M(3, 16), M(12, 3)}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
