#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "board/board.h"

namespace qv {

// The position every game starts from. It has the Board's shape and guards, so a setup file's
// stray value can reach neither; its margin is simply never used.
struct StartPosition : Board {};

// A layout name longer than three characters names a board setup file; a shorter one holds a
// layout number as text (" 2").
bool IsSetupFileName(std::string_view layout_name);

// The number at the start of a text, leading blanks skipped; 0 when there is none.
int LayoutNumber(std::string_view layout_name);

// A number as text: a leading blank when it is not negative (" 2", "-1").
std::string NumberText(int n);

// The setup editor's layout stepping. Next gives the text of the number + 1; previous the text of
// the number - 1, or "1" when that is 0. SetUpStartPosition then falls back on "1" for numbers
// the game type has no layout for.
std::string NextLayoutName(std::string_view layout_name);
std::string PreviousLayoutName(std::string_view layout_name);

// Places the internal layout that the layout number names for the game type, on top of what
// `start` holds. A number without a layout (anything but 1 and 2 in a Standard game, anything but
// 1 otherwise) rewrites the name to "1" and places layout 1.
void PlaceInternalLayout(std::string& layout_name, GameType game_type, StartPosition& start);

// How far the reading of a board setup file's text got. The reading stops at the first value that
// cannot be used; that cell and all after it stay empty, and the caller tells the user why.
struct SetupFileStatus {
  enum class Stop {
    kComplete,    // all 426 values read; anything after them is ignored
    kEndOfText,   // the text ended early
    kNotANumber,  // a value is not a whole number
    kBadValue,    // a whole number other than 0, 1 or 2
  };
  Stop stop = Stop::kComplete;
  int cells_read = 0;
  CellRef cell{};     // where the reading stopped, unless complete
  std::string token;  // the text found there (empty at the end of the text)
  friend bool operator==(const SetupFileStatus&, const SetupFileStatus&) = default;
};

// The text of a board setup file: 426 whole numbers, level 1, 2, 3 in turn, each level in
// OddFirstOrder, separated by blanks, tabs, commas or line breaks.
struct ParsedSetupFile {
  StartPosition start;
  SetupFileStatus status;
};
ParsedSetupFile ParseSetupFile(std::string_view text);
// The text the setup editor's SAVE writes for `board`: its 426 cells in that order, each " d "
// (0 empty, 1 player 1, 2 player 2), on one line without a line end.
std::string FormatSetupFile(const Board& board);

// Reads a board setup file by name; nullopt when it cannot be opened (the reader reports why).
using SetupFileReader = std::function<std::optional<std::string>(const std::string& file_name)>;

// What SetUpStartPosition did, for the caller to repaint and to report.
struct SetupResult {
  bool board_reset = false;  // false only when the setup file could not be opened
  SetupFileStatus file;      // how the setup file was read; complete for an internal layout
};

// Fills `start` afresh from the layout name (an internal layout, or the setup file it names) and
// resets `board` from it. A setup file that cannot be opened leaves `start` empty and `board` as
// it was.
SetupResult SetUpStartPosition(std::string& layout_name, GameType game_type,
                               const SetupFileReader& read_setup_file, StartPosition& start,
                               Board& board);

// The board a game of `game_type` starts from with internal layout 1 or 2 (any other number is
// layout 1, as any other name is).
Board LayoutBoard(GameType game_type, int layout);

// Clears the whole board and copies the start position into it for the levels in play.
void ResetBoardToStart(const StartPosition& start, GameType game_type, Board& board);

}  // namespace qv
