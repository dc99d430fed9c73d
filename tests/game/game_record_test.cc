#include "game/game_record.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/rules.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"
#include "support/played_games.h"

namespace qv {
namespace {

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

// The game in memory and its record: one leads to the other and back, and a game whose history
// no longer leads to its position is kept from that position on.
class GameInMemoryTest : public ::testing::Test {
 protected:
  std::ostringstream log_;
  HeadlessBackend backend_{Script{}, log_};
  Platform platform_{backend_};
  Game game_{platform_};
};

TEST_F(GameInMemoryTest, ARecordAppliedIsTheRecordOfTheGame) {
  const GameRecord r = PlayedGame(GameType::kMultiLevel, kTrue, 8, 5);
  game_.settings.tournament_conditions = kTrue;
  ApplyGameRecord(r, game_);
  EXPECT_EQ(game_.settings.first_mover, kTrue);  // player 2 moved first
  EXPECT_FALSE(IsSet(game_.settings.tournament_conditions));
  EXPECT_EQ(game_.history.count, 8);
  EXPECT_EQ(game_.history.index, 5);
  const std::optional<GameRecord> again = RecordOfGame(game_);
  ASSERT_TRUE(again);
  EXPECT_EQ(FormatGameHistory(*again), FormatGameHistory(r));
  EXPECT_EQ(FormatGameHistory(RecordToKeep(game_)), FormatGameHistory(r));
}

TEST_F(GameInMemoryTest, AHistoryThatNoLongerLeadsToThePositionKeepsThePosition) {
  ApplyGameRecord(PlayedGame(GameType::kStandard, kFalse, 6, 6), game_);
  // The turns played again for the other first mover, as a replay after the setting changed.
  game_.history.player1_first = true;
  EXPECT_FALSE(RecordOfGame(game_));
  const GameRecord kept = RecordToKeep(game_);
  EXPECT_TRUE(kept.turns.empty());
  EXPECT_TRUE(kept.start == game_.board);
  EXPECT_TRUE(kept.board == game_.board);
  EXPECT_EQ(kept.player1_first, game_.turn_flag);
  EXPECT_EQ(kept.turn_flag, game_.turn_flag);
  const GameFileReading read = ParseGameHistory(FormatGameHistory(kept));
  ASSERT_TRUE(read.game) << read.line << ": " << read.fault;
  EXPECT_TRUE(read.game->board == game_.board);
}

// The play bar's SAVE writes the layout of the file reader's tests, and reads back the same.
TEST(SavedGameTest, WrittenAsReadBack) {
  const GameRecord played = PlayedGame(GameType::kThreeLevel, kFalse, 5, 5);
  Settings settings;
  settings.game_type = GameType::kThreeLevel;
  settings.player_mode = PlayerMode::kTwoPlayerLocal;
  settings.skill_level = SkillLevel::kRandomMove;
  for (bool turn_flag : {true, false}) {
    const std::string text = FormatSavedGame(settings, played.board, turn_flag);
    EXPECT_EQ(text, SavedGameText({3, 2, 2, turn_flag ? kTrue : kFalse}, played.board));
    const GameFileReading read = ParseSavedGame(text);
    ASSERT_TRUE(read.game) << read.line << ": " << read.fault;
    EXPECT_TRUE(read.game->board == played.board);
    EXPECT_EQ(read.game->turn_flag, turn_flag);
  }
}

}  // namespace
}  // namespace qv
