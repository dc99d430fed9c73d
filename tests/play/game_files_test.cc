#include "play/game_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/layouts.h"
#include "board/rules.h"
#include "play/history.h"
#include "play/play.h"
#include "screen/error_report.h"
#include "support/headless_game.h"
#include "support/played_games.h"
#include "support/read_all.h"

namespace qv {
namespace {

// BACK against the computer takes back two turns, between two players one; the position is
// rebuilt from the start position as the turns were played. FWD makes them again, as many at a
// time, until a new turn drops them.
class TakeBackTest : public HeadlessGameTest {
 protected:
  void Load(const GameRecord& r) {
    // RestoreGame works on the game that StartGame sets up, so the order matters.
    StartGame("wait 1000\n");
    RestoreGame(*game_, r);
  }
};

TEST_F(TakeBackTest, WalksBackTurnByTurn) {
  for (PlayerMode mode : {PlayerMode::kPlayerVsComputer, PlayerMode::kTwoPlayerLocal}) {
    const int step = mode == PlayerMode::kPlayerVsComputer ? 2 : 1;
    GameRecord r = PlayedGame(GameType::kStandard, kFalse, 7, 7);
    r.player_mode = mode;
    Load(r);
    game_->settings.tournament_conditions = kTrue;
    int at = 7;
    while (at - step >= 0) {
      ASSERT_TRUE(TakeBackTurns(*game_));
      at -= step;
      GameRecord earlier = PlayedGame(GameType::kStandard, kFalse, 7, at);
      EXPECT_TRUE(game_->board == earlier.board) << at;
      EXPECT_EQ(game_->turn_flag, earlier.turn_flag) << at;
      EXPECT_EQ(game_->history.index, at);
      EXPECT_EQ(game_->history.count, 7);
    }
    EXPECT_FALSE(IsSet(game_->settings.tournament_conditions));
    // At the start nothing is left to take back, and nothing changes.
    const Board board = game_->board;
    EXPECT_FALSE(TakeBackTurns(*game_));
    EXPECT_TRUE(game_->board == board);
    EXPECT_EQ(game_->history.index, at);

    while (at < 7) {
      ASSERT_TRUE(RedoTurns(*game_));
      at = std::min(7, at + step);
      GameRecord later = PlayedGame(GameType::kStandard, kFalse, 7, at);
      EXPECT_TRUE(game_->board == later.board) << at;
      EXPECT_EQ(game_->turn_flag, later.turn_flag) << at;
      EXPECT_EQ(game_->history.index, at);
    }
    EXPECT_TRUE(game_->board == r.board);
    EXPECT_FALSE(RedoTurns(*game_));
    EXPECT_EQ(game_->history.index, 7);

    // A turn made after BACK drops the turns that were taken back.
    ASSERT_TRUE(TakeBackTurns(*game_));
    RecordMove(game_->history, kNoCell);
    EXPECT_EQ(game_->history.count, game_->history.index);
    EXPECT_FALSE(RedoTurns(*game_));
  }
}

// ---- the game menu on these files ----

// The first legal move on level 1 for the side named by `flag`.
CellRef FirstLegalMove(const Board& board, bool flag) {
  const RuleInputs rules{flag, false, GameType::kStandard};
  for (const Place& place : EvenFirstOrder()) {
    if (CountGains(board, place.x, place.y, rules)[1] > 0) return {place.x, place.y, 1};
  }
  return kNoCell;
}

void WriteAll(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

// A row of a text dump the script wrote.
std::string DumpRow(const std::string& file, int row) {
  std::ifstream in(file);
  std::string line;
  for (int i = 0; i < row && std::getline(in, line); ++i) {
  }
  return line;
}

// The game menu run on the headless backend in a directory of the test's own, as the program
// runs it: the files are read and written there, and the script ends with the menu's QUIT.
class GameMenuTest : public HeadlessGameTest {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    work_ = std::filesystem::temp_directory_path() /
            (std::string("qv-menu-") + info->name() + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(work_);
    home_ = std::filesystem::current_path();
    std::filesystem::current_path(work_);
  }
  void TearDown() override {
    std::filesystem::current_path(home_);
    std::filesystem::remove_all(work_);
  }
  // A fresh program's game menu, given `steps` and then QUIT.
  void Session(const std::string& steps) {
    StartGame("wait 100\n" + steps + "click button 9\nwait 100000\n");
    platform_->errors().SetHandler([this](int code) { ReportError(*game_, code); });
    ASSERT_NO_THROW(GameMenu(*game_));
  }
  // The game in memory as SAVE writes it.
  GameRecord Saved() {
    std::remove(kGameHistoryFile);
    SaveGameHistory(*game_);
    GameFileReading read = ParseGameHistory(ReadAll(kGameHistoryFile));
    EXPECT_TRUE(read.game) << read.line << ": " << read.fault;
    return read.game.value_or(GameRecord());
  }

  std::filesystem::path work_, home_;
};

constexpr const char* kLoad = "click button 3\nwait 100\n";
constexpr const char* kCont = "click button 2\nwait 100\n";
constexpr const char* kAgain = "click button 4\nwait 100\n";
constexpr const char* kSave = "click button 5\nwait 100\n";
constexpr const char* kGive = "click button 1\nwait 100\n";
constexpr const char* kBack = "click button 3\nwait 100\n";
constexpr const char* kPlayBarQuit = "click button 9\nwait 100\n";
constexpr const char* kAnyClick = "click 300 470\nwait 100\n";

std::string Click(const CellRef& cell) {
  return "move cell " + std::to_string(cell.x) + " " + std::to_string(cell.y) +
         "\nwait 50\nclick cell " + std::to_string(cell.x) + " " + std::to_string(cell.y) +
         "\nwait 100\n";
}

// However a game comes to the end of its history (loaded full, replayed to the end, played to
// it, or after BACK), no move is made that the history does not keep: the history leads to the
// board, the scores shown are the board's pieces, and SAVE keeps every turn.
TEST_F(GameMenuTest, NoMoveIsMadeThatAFullHistoryCannotKeep) {
  constexpr int kFull = MoveHistory::kCapacity;
  const GameRecord near_full = LongGame(kFull - 1, kFull - 1);
  const CellRef move = FirstLegalMove(near_full.board, near_full.turn_flag);
  const CellRef earlier_move = FirstLegalMove(near_full.board, !near_full.turn_flag);
  ASSERT_NE(move, kNoCell);
  ASSERT_NE(earlier_move, kNoCell);
  const struct {
    const char* route;
    GameRecord file;
    std::string steps;
    std::vector<CellRef> last_turns;  // the turns that end the history after the session
  } cases[] = {
      {"loaded full",
       LongGame(kFull, kFull),
       std::string(kCont) + Click(move) + kAnyClick,
       {kNoCell}},
      {"replayed to the end",
       LongGame(kFull, kFull - 100),
       std::string(kAgain) + "wait 20000\ndump replayed.txt\n" + kAnyClick + kCont +
           "dump over.txt\n" + Click(move) + kAnyClick,
       {kNoCell}},
      {"played to the end",
       near_full,
       std::string(kCont) + Click(move) + "dump over.txt\n" + kAnyClick,
       {move}},
      {"after BACK",
       near_full,
       std::string(kCont) + kBack + Click(earlier_move) + kGive + "dump over.txt\n" + kAnyClick,
       {earlier_move, kNoCell}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.route);
    std::remove("over.txt");
    std::remove("replayed.txt");
    WriteAll(kGameHistoryFile, FormatGameHistory(c.file));
    Session(std::string(kLoad) + c.steps + kSave);
    EXPECT_FALSE(IsSet(game_->settings.game_in_progress));
    ASSERT_EQ(game_->history.count, kFull);
    const GameRecord saved = Saved();
    ASSERT_EQ(saved.turns.size(), static_cast<size_t>(kFull));
    EXPECT_EQ(saved.played, kFull);
    EXPECT_FALSE(saved.in_progress);
    EXPECT_TRUE(std::equal(saved.turns.begin(), saved.turns.end() - c.last_turns.size(),
                           c.file.turns.begin()));
    EXPECT_TRUE(std::equal(c.last_turns.begin(), c.last_turns.end(),
                           saved.turns.end() - c.last_turns.size()));
    EXPECT_TRUE(saved.board == game_->board);
    EXPECT_EQ(saved.turn_flag, game_->turn_flag);
    // What the menu's SAVE wrote is that game too.
    EXPECT_TRUE(ReadAll(kGameHistoryFile) == FormatGameHistory(saved));
    if (std::filesystem::exists("replayed.txt")) {
      EXPECT_EQ(DumpRow("replayed.txt", 53).substr(24, 16), "Replay finished.");
    }
    if (std::filesystem::exists("over.txt")) {
      const PieceCounts counts = CountPieces(game_->board, GameType::kStandard);
      char scores[16];
      std::snprintf(scores, sizeof scores, "%3d%3d", counts.player1, counts.player2);
      EXPECT_EQ(DumpRow("over.txt", 56).substr(32, 6), scores);
      EXPECT_EQ(DumpRow("over.txt", 53).substr(29, 18), "Move history full.");
    }
  }
}

// A replay stopped part way, saved and loaded in another run, is where it was: the next turn is
// recorded after the position and drops the rest, BACK walks back from there, and AGAIN plays
// the old game whole or, once a turn is played, the game as it goes on.
TEST_F(GameMenuTest, AReplayStoppedPartWayIsLoadedWhereItStood) {
  const GameRecord game = PlayedGame(GameType::kStandard, kFalse, 8, 8);
  // Turn 2 is a pass, which takes no time: the click in the fourth move's flash stops the
  // replay after five turns.
  StartGame("wait 100\n" + std::string(kAgain) + "wait 3400\nclick 300 470\nwait 800\n" + kSave +
            "click button 9\nwait 100000\n");
  RestoreGame(*game_, game);
  ASSERT_NO_THROW(GameMenu(*game_));
  const GameRecord stopped = PlayedGame(GameType::kStandard, kFalse, 8, 5);
  ASSERT_EQ(ReadAll(kGameHistoryFile), FormatGameHistory(stopped));

  Session(kLoad);
  EXPECT_EQ(game_->history.index, 5);
  EXPECT_EQ(game_->history.count, 8);
  EXPECT_TRUE(game_->board == stopped.board);
  EXPECT_EQ(game_->turn_flag, stopped.turn_flag);

  // Not the move the old game made there.
  CellRef move = kNoCell;
  for (const Place& place : EvenFirstOrder()) {
    const CellRef cell{place.x, place.y, 1};
    if (cell != game.turns[5] &&
        CountGains(stopped.board, place.x, place.y,
                   {stopped.turn_flag, false, GameType::kStandard})[1] > 0) {
      move = cell;
    }
  }
  ASSERT_NE(move, kNoCell);
  Session(std::string(kLoad) + kCont + Click(move) + kPlayBarQuit + kAgain + "wait 6000\n" +
          kAnyClick);
  ASSERT_EQ(game_->history.count, 6);
  EXPECT_EQ(game_->history.index, 6);
  EXPECT_TRUE(std::equal(game.turns.begin(), game.turns.begin() + 5, game_->history.moves.begin()));
  EXPECT_EQ(game_->history.moves[5], move);
  GameRecord continued = stopped;
  continued.turns.resize(5);
  continued.turns.push_back(move);
  continued.played = 6;
  int bad_turn = 0;
  ASSERT_TRUE(ReplayRecord(continued, &bad_turn));
  EXPECT_TRUE(game_->board == continued.board);  // where AGAIN ended
  EXPECT_EQ(game_->turn_flag, continued.turn_flag);

  // BACK between two players takes back one turn, from the position loaded.
  Session(std::string(kLoad) + kCont + kBack + kPlayBarQuit);
  EXPECT_EQ(game_->history.index, 4);
  EXPECT_EQ(game_->history.count, 8);
  EXPECT_TRUE(game_->board == PlayedGame(GameType::kStandard, kFalse, 8, 4).board);

  // AGAIN before any turn: the old game whole, as before the save.
  Session(std::string(kLoad) + kAgain + "wait 8000\n" + kAnyClick);
  EXPECT_EQ(game_->history.index, 8);
  EXPECT_EQ(game_->history.count, 8);
  EXPECT_TRUE(game_->board == game.board);
}

TEST_F(GameMenuTest, ALongRefusalFitsTheStatusLineWhole) {
  std::string text = FormatGameHistory(LongGame(MoveHistory::kCapacity, MoveHistory::kCapacity));
  text.replace(text.find("to-move "), 9, "to-move 3");
  WriteAll(kGameHistoryFile, text);
  Session(std::string(kLoad) + "dump refused.txt\n" + kAnyClick);
  const std::string message =
      "Refused - QUORVINT.GAM line 3014: to-move out of range. Click either button.";
  EXPECT_EQ(DumpRow("refused.txt", 50), message + std::string(80 - message.size(), ' '));
  EXPECT_EQ(game_->history.count, 0);
}

// SAVEGAME.QRV holds no wrap rule and no layout name: LOAD keeps those the game has.
TEST_F(GameMenuTest, LoadOfASavedPositionKeepsTheWrapRuleAndTheLayoutName) {
  const GameRecord played = PlayedGame(GameType::kStandard, kFalse, 5, 5);
  for (int wrap_rule : {kTrue, kFalse}) {
    WriteAll(kSavedGameFile, SavedGameText({1, 2, 1, 0}, played.board));
    StartGame("wait 100\n" + std::string(kLoad) + "click button 9\nwait 100000\n");
    game_->settings.wrap_rule = wrap_rule;
    game_->settings.layout_name = "MINE";
    ASSERT_NO_THROW(GameMenu(*game_));
    EXPECT_TRUE(game_->board == played.board) << wrap_rule;
    EXPECT_EQ(game_->settings.player_mode, PlayerMode::kTwoPlayerLocal);
    EXPECT_EQ(game_->settings.wrap_rule, wrap_rule);
    EXPECT_EQ(game_->settings.layout_name, "MINE");
  }
}

// The scenarios that take turns back, or load a game and play it on, end with the SAVEGAME.QRV
// of the scenario that saved that position in the first place.
TEST(ScenarioFilesTest, PositionsReachedAgainAreSavedAlike) {
  auto read = [](const std::string& scenario) {
    return ReadAll(std::string(QV_SCENARIOS) + "/" + scenario + "/expected/SAVEGAME.QRV");
  };
  const struct {
    const char* scenario;
    const char* same_as;
  } pairs[] = {
      {"back_computer", "back_computer_reference"},
      {"back_two_player", "play_two_player_standard"},
      {"game_file_standard", "play_two_player_standard"},
      {"game_file_multi", "play_two_player_multi"},
      {"game_file_three_level", "play_two_player_three_level"},
      {"load_saved_position", "back_computer_reference"},
      {"load_refused_damaged", "back_computer_reference"},
      {"load_refused_truncated", "back_computer_reference"},
      {"load_refused_foreign", "back_computer_reference"},
  };
  for (const auto& p : pairs) {
    const std::string file = read(p.scenario);
    EXPECT_EQ(file.size(), 430u * 5) << p.scenario;
    EXPECT_EQ(file, read(p.same_as)) << p.scenario;
  }
}

}  // namespace
}  // namespace qv
