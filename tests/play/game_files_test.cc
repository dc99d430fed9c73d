#include "play/game_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board/layouts.h"
#include "board/rules.h"
#include "play/history.h"
#include "play/play.h"
#include "screen/error_report.h"
#include "support/headless_game.h"

namespace qv {
namespace {

// A game of `moves` turns from internal layout 1, each the first legal move in the even-first
// order on the first level where one is legal, with a pass as the third turn.
GameRecord PlayedGame(GameType type, int wrap_rule, int moves, int played) {
  GameRecord r;
  r.game_type = type;
  r.player_mode = PlayerMode::kTwoPlayerLocal;
  r.skill_level = SkillLevel::kIntelligent;
  r.wrap_rule = wrap_rule;
  std::string name = "1";
  PlaceInternalLayout(name, type, r.start);
  r.layout_name = name;
  r.player1_first = false;
  Board board;
  ResetBoardToStart(r.start, type, board);
  bool flag = r.player1_first;
  for (int i = 0; i < moves; ++i) {
    CellRef move = kNoCell;
    const RuleInputs rules{flag, IsSet(wrap_rule), type};
    for (const Place& place : EvenFirstOrder()) {
      const Gains gains = CountGains(board, place.x, place.y, rules);
      for (int level = 1; level <= kLevels && move == kNoCell && i != 2; ++level) {
        if (gains[level] > 0) move = {place.x, place.y, level};
      }
      if (move != kNoCell) break;
    }
    if (move != kNoCell) MakeMove(board, move, rules);
    r.turns.push_back(move);
    flag = !flag;
  }
  r.played = played;
  int bad_turn = 0;
  EXPECT_TRUE(ReplayRecord(r, &bad_turn));
  return r;
}

TEST(GameHistoryTest, RoundTripInEveryGameType) {
  const struct {
    GameType type;
    int wrap_rule;
    int played;
  } cases[] = {
      {GameType::kStandard, kFalse, 8},
      {GameType::kMultiLevel, kTrue, 8},
      {GameType::kThreeLevel, kFalse, 5},  // a replay left early: three turns follow the position
  };
  for (const auto& c : cases) {
    const GameRecord r = PlayedGame(c.type, c.wrap_rule, 8, c.played);
    const std::string text = FormatGameHistory(r);
    EXPECT_EQ(text.substr(0, 16), "QUORVINT.GAM 1\r\n");
    const GameFileReading read = ParseGameHistory(text);
    ASSERT_TRUE(read.game) << read.line << ": " << read.fault;
    const GameRecord& g = *read.game;
    EXPECT_EQ(g.game_type, c.type);
    EXPECT_EQ(g.player_mode, r.player_mode);
    EXPECT_EQ(g.skill_level, r.skill_level);
    EXPECT_EQ(g.wrap_rule, c.wrap_rule);
    EXPECT_EQ(g.layout_name, r.layout_name);
    EXPECT_TRUE(g.start == r.start);
    EXPECT_FALSE(g.player1_first);
    EXPECT_EQ(g.turns, r.turns);
    EXPECT_EQ(g.turns[2], kNoCell);
    EXPECT_EQ(g.played, c.played);
    EXPECT_TRUE(g.board == r.board);
    EXPECT_EQ(g.turn_flag, c.played % 2 == 1);
    // Written again, the same bytes.
    EXPECT_EQ(FormatGameHistory(g), text);
  }
}

// One line of a valid file changed; the line at fault and what is said about it.
TEST(GameHistoryTest, RefusesWhatIsNotExactlyAGame) {
  const std::string good = FormatGameHistory(PlayedGame(GameType::kStandard, kFalse, 6, 6));
  auto replaced = [&good](const std::string& from, const std::string& to) {
    std::string text = good;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  const std::string first_move = "move 6 9 1";
  const struct {
    std::string text;
    int line;
    const char* fault;
  } cases[] = {
      {"", 1, "not a saved game"},
      {good.substr(0, 12), 1, "not a saved game"},
      {replaced("QUORVINT.GAM 1", "SOMETHING ELSE"), 1, "not a saved game"},
      {replaced("QUORVINT.GAM 1", "QUORVINT.GAM 2"), 1, "unknown version"},
      {replaced("type 1", "type 4"), 2, "type out of range"},
      {replaced("type 1", "type 01"), 2, "type out of range"},
      {replaced("mode 2", "mode 4"), 3, "mode out of range"},
      {replaced("skill 3", "skill 0"), 4, "skill out of range"},
      {replaced("wrap 0", "wrap 1"), 5, "wrap out of range"},
      {replaced("wrap 0", "wrap -0"), 5, "wrap out of range"},
      {replaced("layout 1", "layout 1234567890123"), 6, "bad layout name"},
      {replaced("first 2", "first 0"), 7, "first out of range"},
      {replaced("level 2 0", "level 2 3"), 9, "bad cells"},
      {replaced("level 3 ", "level 4 "), 10, "expected level 3"},
      {replaced("turns 6", "turns 7"), 18, "bad turn"},
      {replaced("turns 6", "turns 3002"), 11, "turns out of range"},
      // (8, 9) holds a piece of the start position.
      {replaced(first_move, "move 8 9 1"), 12, "illegal move"},
      {replaced(first_move, "move 8 10 1"), 12, "bad turn"},
      {replaced(first_move, "move 8 9"), 12, "bad turn"},
      {replaced("played 6", "played 7"), 18, "played out of range"},
      {replaced("to-move 2", "to-move 1"), 19, "wrong side to move"},
      {replaced("state playing", "state won"), 20, "bad state"},
      {good.substr(0, good.size() - 5), 21, "expected end"},
      {replaced("\r\nend\r\n", "\r\nfin\r\n"), 21, "expected end"},
      {good.substr(0, good.find("played")), 18, "file ends early"},
      // Cut off inside a line: that line is read, and its fault is the file's end.
      {good.substr(0, good.find(first_move) + 5), 12, "file ends early"},
      {good.substr(0, good.size() - 3), 21, "file ends early"},
      {"QUORVINT.GAM", 1, "not a saved game"},
      {good + "x", 22, "text after the end"},
      {good + "\r\n", 22, "text after the end"},
      {std::string(70000, ' '), 0, "file too long"},
  };
  for (const auto& c : cases) {
    const GameFileReading read = ParseGameHistory(c.text);
    EXPECT_FALSE(read.game) << c.fault;
    EXPECT_EQ(read.line, c.line) << c.fault;
    EXPECT_EQ(read.fault, c.fault) << c.line;
  }
}

// A game of `turns` turns: the six of PlayedGame, then turns without a move, as thousands of
// GIVEs make them; `played` of them lead to the position.
GameRecord LongGame(int turns, int played, bool in_progress = true) {
  GameRecord r = PlayedGame(GameType::kStandard, kFalse, 6, 6);
  r.turns.resize(static_cast<size_t>(turns), kNoCell);
  r.played = played;
  r.in_progress = in_progress;
  int bad_turn = 0;
  EXPECT_TRUE(ReplayRecord(r, &bad_turn));
  return r;
}

// A line without its line end is still a line: an editor that drops the last one loses nothing.
TEST(GameHistoryTest, ReadsALastLineWithoutItsEnd) {
  const std::string good = FormatGameHistory(PlayedGame(GameType::kStandard, kFalse, 6, 6));
  std::string lf_only;
  for (char c : good) {
    if (c != '\r') lf_only += c;
  }
  for (const std::string& text : {good.substr(0, good.size() - 2), good.substr(0, good.size() - 1),
                                  lf_only.substr(0, lf_only.size() - 1)}) {
    const GameFileReading read = ParseGameHistory(text);
    ASSERT_TRUE(read.game) << read.line << ": " << read.fault;
    EXPECT_EQ(FormatGameHistory(*read.game), good);
  }
}

// A history with no room left is a finished game, whatever its state line says: no turn could
// be played on it that the history would keep.
TEST(GameHistoryTest, AFullHistoryLoadsAsAFinishedGame) {
  const struct {
    int played;
    bool in_progress;
  } cases[] = {{MoveHistory::kCapacity, false},
               {MoveHistory::kCapacity - 1, true},
               {MoveHistory::kCapacity - 100, true}};
  for (const auto& c : cases) {
    const GameFileReading read =
        ParseGameHistory(FormatGameHistory(LongGame(MoveHistory::kCapacity, c.played)));
    ASSERT_TRUE(read.game) << read.line << ": " << read.fault;
    EXPECT_EQ(read.game->in_progress, c.in_progress) << c.played;
    EXPECT_EQ(read.game->played, c.played);
  }
}

// The refusal fits the status line's 80 columns with the line, the fault and the way on whole,
// at the last line a game file can have and for the longest fault the readers give.
TEST(RefusalMessageTest, FitsItsRowWithLineFaultAndWayOn) {
  std::string full = FormatGameHistory(LongGame(MoveHistory::kCapacity, MoveHistory::kCapacity));
  full.replace(full.find("to-move "), 9, "to-move 3");
  const GameFileReading read = ParseGameHistory(full);
  ASSERT_FALSE(read.game);
  EXPECT_EQ(read.line, 3014);
  const struct {
    std::string name;
    GameFileReading reading;
    std::string message;
  } cases[] = {
      {"QUORVINT.GAM", read,
       "Refused - QUORVINT.GAM line 3014: to-move out of range. Click either button."},
      {"quorvint.gam",
       {std::nullopt, 16, "file ends early"},
       "LOAD refused - quorvint.gam line 16: file ends early. Click either button."},
      {"SAVEGAME.QRV",
       {std::nullopt, 0, "file too long"},
       "LOAD refused - SAVEGAME.QRV: file too long. Click either button."},
      // 80 columns exactly still take the whole form.
      {"QUORVINT.GAM",
       {std::nullopt, 3014, "played out of range"},
       "LOAD refused - QUORVINT.GAM line 3014: played out of range. Click either button."},
      // A fault too long for any form is cut, the rest kept.
      {"QUORVINT.GAM",
       {std::nullopt, 30140, std::string(60, 'x')},
       "Refused - QUORVINT.GAM line 30140: " + std::string(23, 'x') + ". Click either button."},
  };
  for (const auto& c : cases) {
    const std::string message = RefusalMessage(c.name, c.reading);
    EXPECT_EQ(message, c.message);
    EXPECT_LE(message.size(), kRefusalColumns) << message;
  }
}

// SAVEGAME.QRV as the play bar writes it: its position, the side to move and three settings.
std::string SavedGameText(const std::vector<int>& head, const Board& board) {
  std::string text;
  auto line = [&text](int n) { text += (n < 0 ? "" : " ") + std::to_string(n) + " \r\n"; };
  for (int n : head) line(n);
  for (int level = 1; level <= kLevels; ++level) {
    for (const Place& place : EvenFirstOrder()) line(board.At(place.x, place.y, level));
  }
  return text;
}

TEST(SavedGameTest, ThePositionStartsANewGame) {
  const GameRecord played = PlayedGame(GameType::kMultiLevel, kFalse, 5, 5);
  const GameFileReading read = ParseSavedGame(SavedGameText({2, 1, 4, 0}, played.board));
  ASSERT_TRUE(read.game) << read.line << ": " << read.fault;
  EXPECT_EQ(read.game->game_type, GameType::kMultiLevel);
  EXPECT_EQ(read.game->player_mode, PlayerMode::kPlayerVsComputer);
  EXPECT_EQ(read.game->skill_level, SkillLevel::kDeepThought);
  EXPECT_TRUE(read.game->board == played.board);
  EXPECT_FALSE(read.game->turn_flag);
  EXPECT_FALSE(read.game->player1_first);
  EXPECT_TRUE(read.game->turns.empty());
  EXPECT_TRUE(read.game->in_progress);
}

TEST(SavedGameTest, RefusesValuesOutOfRangeAndFilesOfAnotherLength) {
  Board board;
  board.Set({8, 9, 1}, kPlayer2);
  const std::string good = SavedGameText({1, 1, 1, -1}, board);
  const struct {
    std::string text;
    int line;
    const char* fault;
  } cases[] = {
      {SavedGameText({4, 1, 1, -1}, board), 1, "value out of range"},
      {SavedGameText({1, 4, 1, -1}, board), 2, "value out of range"},
      {SavedGameText({1, 1, 1, 1}, board), 4, "value out of range"},
      {good.substr(0, good.size() - 5), 430, "file ends early"},
      {good + " 0 \r\n", 431, "text after the end"},
      {std::string(" x \r\n") + good.substr(5), 1, "value out of range"},
      {good.substr(0, good.size() - 10) + " 3 \r\n 0 \r\n", 429, "value out of range"},
  };
  for (const auto& c : cases) {
    const GameFileReading read = ParseSavedGame(c.text);
    EXPECT_FALSE(read.game) << c.line;
    EXPECT_EQ(read.line, c.line);
    EXPECT_EQ(read.fault, c.fault) << c.line;
  }
}

TEST(SavedGameTest, ReadsALastLineWithoutItsEnd) {
  const GameRecord played = PlayedGame(GameType::kMultiLevel, kFalse, 5, 5);
  const std::string good = SavedGameText({2, 1, 4, 0}, played.board);
  for (const std::string& text :
       {good.substr(0, good.size() - 2), good.substr(0, good.size() - 3)}) {
    const GameFileReading read = ParseSavedGame(text);
    ASSERT_TRUE(read.game) << read.line << ": " << read.fault;
    EXPECT_TRUE(read.game->board == played.board);
  }
  // Cut off before its value, the last line is the end of the file coming early.
  const GameFileReading cut = ParseSavedGame(good.substr(0, good.size() - 4));
  EXPECT_FALSE(cut.game);
  EXPECT_EQ(cut.line, 430);
  EXPECT_EQ(cut.fault, "file ends early");
}

// BACK against the computer takes back two turns, between two players one; the position is
// rebuilt from the start position as the turns were played.
class TakeBackTest : public HeadlessGameTest {
 protected:
  void Load(const GameRecord& r) {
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
      EXPECT_EQ(game_->history.count, at);
    }
    EXPECT_FALSE(IsSet(game_->settings.tournament_conditions));
    // At the start nothing is left to take back, and nothing changes.
    const Board board = game_->board;
    EXPECT_FALSE(TakeBackTurns(*game_));
    EXPECT_TRUE(game_->board == board);
    EXPECT_EQ(game_->history.index, at);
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

std::string ReadAll(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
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
  EXPECT_EQ(game_->history.count, 4);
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
    std::ifstream in(std::string(QV_SCENARIOS) + "/" + scenario + "/expected/SAVEGAME.QRV",
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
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
