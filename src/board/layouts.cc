/*
 * Turns a layout name into a StartPosition and copies that onto the playing board.
 * SetUpStartPosition branches on the length of the name: a long one goes through the caller's
 * reader and ParseSetupFile, a short one through PlaceInternalLayout, which may rewrite the name.
 * Either way ResetBoardToStart then fills the board. FormatSetupFile and ParseSetupFile walk the
 * cells in the same order, so a written board reads back the same.
 */
#include "board/layouts.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace qv {

namespace {

struct LayoutPiece {
  int x;
  int y;
  int value;
};

// Each layout is a diamond: two pieces one above the other in column 8, and two in columns 7 and 9
// level with the edge between them, so that every piece touches both pieces of the other side.
constexpr LayoutPiece kStandard1[] = {{7, 10, 1}, {9, 10, 1}, {8, 9, 2}, {8, 11, 2}};
constexpr LayoutPiece kStandard2[] = {{8, 9, 1}, {8, 11, 1}, {7, 10, 2}, {9, 10, 2}};
constexpr LayoutPiece kThreeLevel1[] = {{7, 8, 1}, {9, 8, 1}, {8, 7, 2}, {8, 9, 2}};

template <std::size_t N>
void PutPieces(const LayoutPiece (&pieces)[N], std::initializer_list<int> levels,
               StartPosition& start) {
  for (int level : levels) {
    for (const LayoutPiece& piece : pieces) start.Set({piece.x, piece.y, level}, piece.value);
  }
}

// True when the layout number names a layout of the game type, which is then placed.
bool PlaceNumbered(int n, GameType game_type, StartPosition& start) {
  if (game_type == GameType::kStandard) {
    if (n == 1) PutPieces(kStandard1, {1}, start);
    if (n == 2) PutPieces(kStandard2, {1}, start);
    return n == 1 || n == 2;
  }
  // Every type but Standard gets the same diamond on each level, 12 pieces in all.
  if (n == 1) PutPieces(kThreeLevel1, {1, 2, 3}, start);
  return n == 1;
}

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ','; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits beyond this cannot change the outcome and would only risk overflow.
constexpr std::int64_t kNumberCap = 1000000000;

// The whole number a token spells (an optional sign, then digits only), capped in magnitude.
std::optional<std::int64_t> WholeNumber(std::string_view token) {
  std::size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  // Without this an empty token or a lone sign would pass as 0.
  if (i == token.size()) return std::nullopt;
  std::int64_t value = 0;
  for (; i < token.size(); ++i) {
    if (!IsDigit(token[i])) return std::nullopt;
    // Capped at each digit, value * 10 stays near 10^10, well inside 64 bits; a capped number is
    // still out of the range of cell values.
    value = std::min(value * 10 + (token[i] - '0'), kNumberCap);
  }
  return negative ? -value : value;
}

}  // namespace

bool IsSetupFileName(std::string_view layout_name) { return layout_name.size() > 3; }

// Unlike WholeNumber it stops at the first character that is no digit and keeps what it has: "2x"
// gives 2, "x" gives 0.
int LayoutNumber(std::string_view layout_name) {
  std::size_t i = 0;
  while (i < layout_name.size() && layout_name[i] == ' ') ++i;
  bool negative = false;
  if (i < layout_name.size() && (layout_name[i] == '+' || layout_name[i] == '-')) {
    negative = layout_name[i++] == '-';
  }
  std::int64_t value = 0;
  for (; i < layout_name.size() && IsDigit(layout_name[i]); ++i) {
    value = std::min(value * 10 + (layout_name[i] - '0'), kNumberCap);
  }
  // The cap also makes this cast fit an int, with room for the steps of one in NextLayoutName and
  // PreviousLayoutName.
  return static_cast<int>(negative ? -value : value);
}

std::string NumberText(int n) { return n < 0 ? std::to_string(n) : " " + std::to_string(n); }

std::string NextLayoutName(std::string_view layout_name) {
  return NumberText(LayoutNumber(layout_name) + 1);
}

// From " 2" it gives " 1", from " 1" it gives "1" instead of " 0", and from "0" it gives "-1".
std::string PreviousLayoutName(std::string_view layout_name) {
  const int n = LayoutNumber(layout_name) - 1;
  return n == 0 ? "1" : NumberText(n);
}

void PlaceInternalLayout(std::string& layout_name, GameType game_type, StartPosition& start) {
  // A failed try has placed nothing, so layout 1 goes down alone. With " 3" in a Standard game the
  // caller's name becomes "1".
  if (PlaceNumbered(LayoutNumber(layout_name), game_type, start)) return;
  layout_name = "1";
  PlaceNumbered(1, game_type, start);
}

std::string FormatSetupFile(const Board& board) {
  std::string text;
  for (int level = 1; level <= kLevels; ++level) {
    for (const Place& p : OddFirstOrder()) {
      // As the game prints a number: a blank where a minus sign would go, the digit, a blank.
      text += ' ';
      // One character is enough, since Board::Set lets only 0 to 2 onto a cell.
      text += static_cast<char>('0' + board.At(p.x, p.y, level));
      text += ' ';
    }
  }
  return text;
}

// A run of separators counts as one, so "1,,2" holds two values and no empty one between them.
ParsedSetupFile ParseSetupFile(std::string_view text) {
  ParsedSetupFile parsed;
  SetupFileStatus& status = parsed.status;
  std::size_t pos = 0;
  for (int level = 1; level <= kLevels; ++level) {
    for (const Place& p : OddFirstOrder()) {
      const CellRef cell{p.x, p.y, level};
      while (pos < text.size() && IsSeparator(text[pos])) ++pos;
      const std::size_t begin = pos;
      while (pos < text.size() && !IsSeparator(text[pos])) ++pos;
      const std::string_view token = text.substr(begin, pos - begin);

      const std::optional<std::int64_t> value = WholeNumber(token);
      // Tested before the value, because WholeNumber gives nullopt for an empty token too.
      if (token.empty()) {
        status.stop = SetupFileStatus::Stop::kEndOfText;
      } else if (!value) {
        status.stop = SetupFileStatus::Stop::kNotANumber;
      } else if (*value < kEmpty || *value > kPlayer2) {
        status.stop = SetupFileStatus::Stop::kBadValue;
      } else {
        parsed.start.Set(cell, static_cast<int>(*value));
        ++status.cells_read;
        continue;
      }
      // Only the three stops get here; a stored value has already continued with the next cell.
      status.cell = cell;
      status.token = std::string(token);
      return parsed;
    }
  }
  return parsed;
}

SetupResult SetUpStartPosition(std::string& layout_name, GameType game_type,
                               const SetupFileReader& read_setup_file, StartPosition& start,
                               Board& board) {
  SetupResult result;
  start.Clear();
  if (IsSetupFileName(layout_name)) {
    // An empty reader counts as a file that cannot be opened.
    const std::optional<std::string> text =
        read_setup_file ? read_setup_file(layout_name) : std::nullopt;
    if (!text) return result;
    ParsedSetupFile parsed = ParseSetupFile(*text);
    // Taken even when the reading stopped early: the cells before the stop are kept and go onto
    // the board.
    start = parsed.start;
    result.file = std::move(parsed.status);
  } else {
    PlaceInternalLayout(layout_name, game_type, start);
  }
  ResetBoardToStart(start, game_type, board);
  result.board_reset = true;
  return result;
}

Board LayoutBoard(GameType game_type, int layout) {
  // The one-character name never leads to a setup file, so the null reader is not called. Layout 2
  // outside a Standard game falls back to 1.
  std::string name = layout == 2 ? "2" : "1";
  StartPosition start;
  Board board;
  SetUpStartPosition(name, game_type, nullptr, start, board);
  return board;
}

void ResetBoardToStart(const StartPosition& start, GameType game_type, Board& board) {
  board.Clear();
  // Pieces that a setup file puts on levels 2 and 3 stay in the start position during a Standard
  // game, but do not reach the board.
  const int levels = LevelsInPlay(game_type);
  for (int level = 1; level <= levels; ++level) {
    for (const Place& p : OddFirstOrder()) {
      const CellRef cell{p.x, p.y, level};
      board.Set(cell, start.At(cell));
    }
  }
}

}  // namespace qv
