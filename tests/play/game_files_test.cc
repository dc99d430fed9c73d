#include "play/game_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board/layouts.h"
#include "board/rules.h"
#include "play/history.h"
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
