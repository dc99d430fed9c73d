/*
 * Checks how a layout name turns into a start position: a number picks a built-in layout, and a
 * setup file name is read through a reader function that the caller passes in. No file on disk is
 * needed, since the readers here are lambdas that return text or nullopt. SetupFileText writes the
 * cells level by level in OddFirstOrder, and the parsing tests use the same order to work out
 * which cell a value belongs to. Start and board are compared separately, because the start keeps
 * all three levels while the board gets only the levels in play.
 */
#include "board/layouts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.h"

namespace qv {
namespace {

using testing::BoardWith;

const SetupFileReader kNoFiles = [](const std::string&) -> std::optional<std::string> {
  return std::nullopt;
};

// A setup file as the editor writes it: every value as " d ", all on one line.
std::string SetupFileText(const Board& board) {
  // A full board gives 3 * 142 = 426 values, empty cells included as 0. The parsing tests cut this
  // text by position, so a change in the width of a value breaks them.
  std::string text;
  for (int level = 1; level <= 3; ++level) {
    for (const Place& p : OddFirstOrder())
      text += " " + std::to_string(board.At(p.x, p.y, level)) + " ";
  }
  return text;
}

// Copies the lowest levels cell by cell into a new board, so the levels above stay empty. This is
// the board expected after a reset in a game type that plays on that many levels.
Board LevelsOf(const Board& board, int levels) {
  Board copy;
  for (int level = 1; level <= levels; ++level) {
    for (const Place& p : OddFirstOrder()) copy.Set({p.x, p.y, level}, board.At(p.x, p.y, level));
  }
  return copy;
}

// The name is passed by reference and may be rewritten. A number with a layout for the game type
// keeps its spelling (" 1" stays " 1"), and one without falls back to "1", as " 3" does in the
// standard game and " 2" in the others.
TEST(SetUpStartPositionTest, InternalLayoutsByNumberAndGameType) {
  // Same four cells as layout 1 with the two players' pieces exchanged, so mixing up the two
  // layouts cannot pass.
  const Board standard2 = BoardWith({{8, 9, 1, 1}, {8, 11, 1, 1}, {7, 10, 1, 2}, {9, 10, 1, 2}});
  struct Case {
    GameType game_type;
    std::string name;
    std::string name_after;
    Board board;
  };
  const Case cases[] = {
      {GameType::kStandard, "1", "1", testing::StandardLayout1()},
      {GameType::kStandard, " 1", " 1", testing::StandardLayout1()},
      {GameType::kStandard, " 2", " 2", standard2},
      {GameType::kStandard, " 3", "1", testing::StandardLayout1()},
      {GameType::kStandard, "", "1", testing::StandardLayout1()},
      {GameType::kStandard, "0", "1", testing::StandardLayout1()},
      {GameType::kStandard, "-1", "1", testing::StandardLayout1()},
      {GameType::kMultiLevel, "1", "1", testing::ThreeLevelLayout()},
      {GameType::kMultiLevel, " 2", "1", testing::ThreeLevelLayout()},
      {GameType::kThreeLevel, "1", "1", testing::ThreeLevelLayout()},
      // A damaged settings record may hold any game type; it plays as "3 Level".
      {static_cast<GameType>(7), " 2", "1", testing::ThreeLevelLayout()},
  };
  for (const Case& c : cases) {
    std::string name = c.name;
    StartPosition start;
    Board board = BoardWith({{1, 2, 1, 1}, {1, 2, 3, 2}});  // whatever the last game left
    const SetupResult result = SetUpStartPosition(name, c.game_type, kNoFiles, start, board);
    EXPECT_TRUE(result.board_reset) << '"' << c.name << '"';
    // No file is involved for a built-in layout, so the file status must keep its default value.
    EXPECT_EQ(result.file, SetupFileStatus{});
    EXPECT_EQ(name, c.name_after) << '"' << c.name << '"';
    EXPECT_EQ(board, c.board) << '"' << c.name << '"';
    EXPECT_EQ(static_cast<const Board&>(start), c.board) << '"' << c.name << '"';
  }
}

// The step itself knows no upper or lower limit; the cycle closes when SetUpStartPosition replaces
// a number it has no layout for. From " 2" the next number is 3, which becomes "1". The spelling
// shows which path was taken: " 1" comes straight from the step, "1" from the fallback.
TEST(SetUpStartPositionTest, LayoutSteppingCycles) {
  struct Case {
    GameType game_type;
    std::string name;
    bool next;
    std::string name_after;  // after the step and SetUpStartPosition
  };
  const Case cases[] = {
      {GameType::kStandard, "1", true, " 2"},       {GameType::kStandard, " 2", true, "1"},
      {GameType::kStandard, " 2", false, " 1"},     {GameType::kStandard, "1", false, "1"},
      {GameType::kMultiLevel, "1", true, "1"},      {GameType::kMultiLevel, "1", false, "1"},
      {GameType::kStandard, "OLD.QBS", true, " 1"}, {GameType::kStandard, "OLD.QBS", false, "1"},
  };
  for (const Case& c : cases) {
    std::string name = c.next ? NextLayoutName(c.name) : PreviousLayoutName(c.name);
    StartPosition start;
    Board board;
    SetUpStartPosition(name, c.game_type, kNoFiles, start, board);
    EXPECT_EQ(name, c.name_after) << '"' << c.name << '"' << (c.next ? " next" : " previous");
  }
  // A file name without leading digits counts as number 0, so one step back gives -1. The loop
  // above cannot show this, because set-up has already turned the name into "1" there.
  EXPECT_EQ(PreviousLayoutName("ABCD.QBS"), "-1");
}

// Only the leading number of a name counts, so "12X.QBS" gives 12, and a number too large is
// capped at 1000000000 instead of overflowing. In the other direction the text is padded with a
// space to two characters, which is why 2 becomes " 2" while -2 needs no padding.
TEST(LayoutNameTest, NumbersAndTheirTextForm) {
  const std::pair<const char*, int> numbers[] = {
      {"1", 1},      {" 2", 2},       {"  7", 7}, {"", 0},
      {"AB.QBS", 0}, {"12X.QBS", 12}, {"-1", -1}, {"99999999999999999999.QBS", 1000000000},
  };
  for (const auto& [text, n] : numbers) EXPECT_EQ(LayoutNumber(text), n) << '"' << text << '"';
  EXPECT_EQ(NumberText(2), " 2");
  EXPECT_EQ(NumberText(0), " 0");
  EXPECT_EQ(NumberText(-2), "-2");
  EXPECT_FALSE(IsSetupFileName(" 12"));
  EXPECT_TRUE(IsSetupFileName("A.QBS"));
}

// A position on all three levels, to tell the levels and the order of the file apart.
Board ThreeLevelSetup() {
  // (1, 2) and (2, 1) hold different values, so exchanging x and y would show. The pieces at (15,
  // 18) and (14, 19) do the same at the far corner.
  return BoardWith(
      {{1, 2, 1, 1}, {2, 1, 1, 2}, {15, 18, 1, 2}, {14, 19, 1, 1}, {8, 9, 2, 1}, {3, 4, 3, 2}});
}

TEST(SetUpStartPositionTest, ReadsASetupFileAndResetsTheLevelsInPlay) {
  const Board file_board = ThreeLevelSetup();
  std::vector<std::string> asked;
  const SetupFileReader reader = [&](const std::string& name) -> std::optional<std::string> {
    asked.push_back(name);
    return SetupFileText(file_board);
  };
  for (GameType game_type : {GameType::kStandard, GameType::kMultiLevel}) {
    std::string name = "GAME.QBS";
    StartPosition start;
    Board board = testing::StandardLayout1();
    const SetupResult result = SetUpStartPosition(name, game_type, reader, start, board);
    EXPECT_TRUE(result.board_reset);
    EXPECT_EQ(result.file.stop, SetupFileStatus::Stop::kComplete);
    EXPECT_EQ(result.file.cells_read, 426);
    EXPECT_EQ(name, "GAME.QBS");
    EXPECT_EQ(static_cast<const Board&>(start), file_board);
    // The start above must match on all three levels even in the standard game, but the board may
    // take only level 1 there. The pieces it held before the call must be gone.
    EXPECT_EQ(board, LevelsOf(file_board, LevelsInPlay(game_type)));
  }
  EXPECT_EQ(asked, (std::vector<std::string>{"GAME.QBS", "GAME.QBS"}));
}

// The start is given a piece beforehand to show that a failed read empties it, although the name
// and the board stay as they were.
TEST(SetUpStartPositionTest, AFileThatCannotBeOpenedLeavesTheBoardAlone) {
  std::string name = "GONE.QBS";
  StartPosition start;
  start.Set({8, 9, 1}, 1);
  Board board = testing::StandardLayout1();
  const SetupResult result = SetUpStartPosition(name, GameType::kStandard, kNoFiles, start, board);
  EXPECT_FALSE(result.board_reset);
  EXPECT_EQ(name, "GONE.QBS");
  EXPECT_EQ(static_cast<const Board&>(start), Board());
  EXPECT_EQ(board, testing::StandardLayout1());
  // A missing reader counts as a file that cannot be opened.
  EXPECT_FALSE(SetUpStartPosition(name, GameType::kStandard, nullptr, start, board).board_reset);
}

TEST(ParseSetupFileTest, SeparatorsAndWhatFollowsTheLastValue) {
  const Board file_board = ThreeLevelSetup();
  std::string spaced;
  int i = 0;
  for (int level = 1; level <= 3; ++level) {
    for (const Place& p : OddFirstOrder()) {
      spaced += std::to_string(file_board.At(p.x, p.y, level));
      // The first matching rule wins: value 30 is followed by a line break rather than a tab, 21
      // by a tab rather than a comma, and 7 by a comma.
      spaced += (++i % 10 == 0) ? "\r\n" : (i % 3 == 0 ? "\t" : (i % 7 == 0 ? "," : "   "));
    }
  }
  // The second text goes on after value 426 with a 7 and a word, either of which would be refused
  // as a cell value. Reading has to end with the last cell for the result to be kComplete.
  for (const std::string& text : {spaced, SetupFileText(file_board) + "  7 junk\r\n"}) {
    const ParsedSetupFile parsed = ParseSetupFile(text);
    EXPECT_EQ(parsed.status.stop, SetupFileStatus::Stop::kComplete);
    EXPECT_EQ(static_cast<const Board&>(parsed.start), file_board);
  }
}

TEST(ParseSetupFileTest, StopsAtTheFirstValueItCannotUse) {
  const Board file_board = ThreeLevelSetup();
  const std::string full = SetupFileText(file_board);
  // Each value takes three characters; value i (from 0) starts at 3 i.
  auto with_value = [&](std::size_t i, const std::string& value) {
    // Keeps the i values before the replaced one unchanged. A longer token only shifts the text
    // behind it, which the parser should never reach.
    return full.substr(0, 3 * i) + " " + value + " " + full.substr(3 * (i + 1));
  };
  auto first_values = [&](std::size_t n) { return full.substr(0, 3 * n); };
  using Stop = SetupFileStatus::Stop;
  struct Case {
    std::string text;
    Stop stop;
    int cells_read;
    std::string token;
  };
  // A whole number outside 0 to 2 is a bad value, even with too many digits for an integer type.
  // Text that is not a whole number, such as "1.0" or a lone "-", is kNotANumber.
  const Case cases[] = {
      {"", Stop::kEndOfText, 0, ""},
      {first_values(150), Stop::kEndOfText, 150, ""},
      {with_value(0, "3"), Stop::kBadValue, 0, "3"},
      {with_value(143, "-1"), Stop::kBadValue, 143, "-1"},
      {with_value(300, "99999999999999999999"), Stop::kBadValue, 300, "99999999999999999999"},
      {with_value(425, "1.0"), Stop::kNotANumber, 425, "1.0"},
      {with_value(200, "x"), Stop::kNotANumber, 200, "x"},
      {with_value(10, "-"), Stop::kNotANumber, 10, "-"},
  };
  for (const Case& c : cases) {
    const ParsedSetupFile parsed = ParseSetupFile(c.text);
    EXPECT_EQ(parsed.status.stop, c.stop) << c.token;
    EXPECT_EQ(parsed.status.cells_read, c.cells_read) << c.token;
    EXPECT_EQ(parsed.status.token, c.token);
    // Where it stopped, in the file's order; the cells before it are read, the others empty.
    const Place at = OddFirstOrder()[c.cells_read % 142];
    // The cell reported is the one that could not be filled. With 143 values read, 143 / 142 + 1
    // gives level 2 and 143 % 142 gives the second place in the order.
    EXPECT_EQ(parsed.status.cell, (CellRef{at.x, at.y, c.cells_read / 142 + 1})) << c.token;
    Board expected;
    for (int i = 0; i < c.cells_read; ++i) {
      const Place p = OddFirstOrder()[i % 142];
      const CellRef cell{p.x, p.y, i / 142 + 1};
      expected.Set(cell, file_board.At(cell));
    }
    EXPECT_EQ(static_cast<const Board&>(parsed.start), expected) << c.token;
  }
}

TEST(ResetBoardToStartTest, ClearsTheBoardAndCopiesTheLevelsInPlay) {
  StartPosition start{ThreeLevelSetup()};
  for (GameType game_type : {GameType::kStandard, GameType::kThreeLevel}) {
    // Starts with pieces on all three levels, so that in the standard game levels 2 and 3 must be
    // cleared, not just left uncopied.
    Board board = testing::ThreeLevelLayout();
    ResetBoardToStart(start, game_type, board);
    EXPECT_EQ(board, LevelsOf(ThreeLevelSetup(), LevelsInPlay(game_type)));
  }
}

}  // namespace
}  // namespace qv
