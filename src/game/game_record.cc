#include "game/game_record.h"

#include <algorithm>
#include <charconv>
#include <cstddef>

#include "board/board.h"
#include "board/rules.h"
#include "platform/conversions.h"

namespace qv {
namespace {

// Far more than the longest game needs (3001 turns of at most 12 bytes and the 500 bytes
// around them); a longer file is refused without being held whole.
constexpr std::size_t kGameHistoryLimit = 64 * 1024;
constexpr std::size_t kSavedGameLimit = 8 * 1024;
constexpr int kSavedGameLines = 4 + kLevels * kCellsPerLevel;

// The lines of a text, each ended by LF or CR LF. Whatever follows the last line end is a last
// line of its own: an editor may well have dropped the end of the file's final line.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}

  // The next line without its end; false when the text is used up.
  bool Next(std::string_view* line) {
    if (at_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', at_);
    if (end == std::string_view::npos) end = text_.size();
    std::size_t stop = end;
    if (stop > at_ && text_[stop - 1] == '\r') --stop;
    *line = text_.substr(at_, stop - at_);
    cut_ = end == text_.size();
    at_ = end + 1;
    ++number_;
    return true;
  }
  bool AtEnd() const { return at_ >= text_.size(); }
  // A fault found in the last line read, when that line had no end, is told as the file
  // ending early: most likely the file was cut off inside the line. The first line's faults
  // stay as they are, since they say what the file is.
  GameFileReading Told(GameFileReading reading) const {
    if (!reading.game && cut_ && reading.line == number_ && number_ > 1) {
      reading.fault = "file ends early";
    }
    return reading;
  }
  // The line last read, or the one that could not be.
  int Number() const { return number_; }
  int Upcoming() const { return number_ + 1; }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
  int number_ = 0;
  bool cut_ = false;
};

// A whole decimal number: an optional minus sign, then digits without a leading zero ("0" itself
// aside), within [low, high].
std::optional<int> WholeNumber(std::string_view text, int low, int high) {
  std::string_view digits = text.substr(!text.empty() && text[0] == '-' ? 1 : 0);
  if (digits.empty() || digits.size() > 5 || (digits.size() > 1 && digits[0] == '0')) return {};
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return {};
  }
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  if ((text[0] == '-' && value == 0) || value < low || value > high) return {};
  return value;
}

GameFileReading Fault(int line, std::string fault) {
  return {std::nullopt, line, std::move(fault)};
}

// A position's cells as digits 0, 1 or 2 in the even-first order.
std::string LevelDigits(const Board& board, int level) {
  std::string digits;
  for (const Place& place : EvenFirstOrder()) {
    digits += static_cast<char>('0' + board.At(place.x, place.y, level));
  }
  return digits;
}

bool ReadLevelDigits(std::string_view digits, int level, Board& board) {
  if (digits.size() != kCellsPerLevel) return false;
  std::size_t i = 0;
  for (const Place& place : EvenFirstOrder()) {
    const char c = digits[i++];
    if (c < '0' || c > '2' || !board.Set({place.x, place.y, level}, c - '0')) return false;
  }
  return true;
}

// The reader of QUORVINT.GAM: one keyed line after another, in a fixed order.
class HistoryReader {
 public:
  explicit HistoryReader(std::string_view text) : lines_(text) {}

  GameFileReading Read() { return lines_.Told(ReadFields()); }

 private:
  GameFileReading ReadFields() {
    std::string_view line;
    if (!lines_.Next(&line) || line.substr(0, 13) != "QUORVINT.GAM ") {
      return Fault(1, "not a saved game");
    }
    if (line != kGameHistoryHeader) return Fault(1, "unknown version");

    GameRecord r;
    std::optional<int> v;
    if (!(v = Number("type", 1, kGameTypes))) return fault_;
    r.game_type = static_cast<GameType>(*v);
    // Demo mode is no game to continue: the game menu never plays it.
    if (!(v = Number("mode", 1, kPlayerModes - 1))) return fault_;
    r.player_mode = static_cast<PlayerMode>(*v);
    if (!(v = Number("skill", 1, kSkillLevels))) return fault_;
    r.skill_level = static_cast<SkillLevel>(*v);
    if (!(v = Number("wrap", kTrue, kFalse))) return fault_;
    r.wrap_rule = *v;
    std::string_view name;
    if (!Field("layout", &name)) return fault_;
    if (name.empty() || name.size() > 12 ||
        !std::all_of(name.begin(), name.end(), [](char c) { return c >= ' ' && c <= '~'; })) {
      return Fault(lines_.Number(), "bad layout name");
    }
    r.layout_name = std::string(name);
    if (!(v = Number("first", kPlayer1, kPlayer2))) return fault_;
    r.player1_first = *v == kPlayer1;
    for (int level = 1; level <= kLevels; ++level) {
      std::string_view digits;
      if (!Field("level " + std::to_string(level), &digits)) return fault_;
      if (!ReadLevelDigits(digits, level, r.start)) {
        return Fault(lines_.Number(), "bad cells");
      }
    }
    if (!(v = Number("turns", 0, MoveHistory::kCapacity))) return fault_;
    const int turns = *v;
    const int first_turn_line = lines_.Upcoming();
    for (int i = 0; i < turns; ++i) {
      if (!lines_.Next(&line)) return Fault(lines_.Upcoming(), "file ends early");
      if (line == "pass") {
        r.turns.push_back(kNoCell);
        continue;
      }
      if (line.substr(0, 5) != "move " || !Cell(line.substr(5), &r.turns.emplace_back())) {
        return Fault(lines_.Number(), "bad turn");
      }
    }
    if (!(v = Number("played", 0, turns))) return fault_;
    r.played = *v;
    if (!(v = Number("to-move", kPlayer1, kPlayer2))) return fault_;
    const bool player1_to_move = *v == kPlayer1;
    const int to_move_line = lines_.Number();
    std::string_view state;
    if (!Field("state", &state)) return fault_;
    if (state != "playing" && state != "over") return Fault(lines_.Number(), "bad state");
    r.in_progress = state == "playing";
    if (!lines_.Next(&line)) return Fault(lines_.Upcoming(), "expected end");
    if (line != "end") return Fault(lines_.Number(), "expected end");
    if (!lines_.AtEnd()) return Fault(lines_.Upcoming(), "text after the end");

    int bad_turn = 0;
    if (!ReplayRecord(r, &bad_turn)) return Fault(first_turn_line + bad_turn, "illegal move");
    if (r.turn_flag != player1_to_move) return Fault(to_move_line, "wrong side to move");
    // No room is left for another turn, and a turn played all the same could not be kept: the
    // game ends where its history does, as play ends it.
    if (r.played >= MoveHistory::kCapacity) r.in_progress = false;
    return {std::move(r), 0, {}};
  }

  // The line "KEY VALUE"; sets fault_ when the next line is not that.
  bool Field(const std::string& key, std::string_view* value) {
    std::string_view line;
    if (!lines_.Next(&line)) {
      fault_ = Fault(lines_.Upcoming(), "file ends early");
      return false;
    }
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ' ') {
      fault_ = Fault(lines_.Number(), "expected " + key);
      return false;
    }
    *value = line.substr(key.size() + 1);
    return true;
  }

  std::optional<int> Number(const std::string& key, int low, int high) {
    std::string_view value;
    if (!Field(key, &value)) return std::nullopt;
    std::optional<int> n = WholeNumber(value, low, high);
    if (!n) fault_ = Fault(lines_.Number(), key + " out of range");
    return n;
  }

  // "X Y LEVEL" of a cell.
  static bool Cell(std::string_view text, CellRef* cell) {
    int* fields[] = {&cell->x, &cell->y, &cell->level};
    for (int i = 0; i < 3; ++i) {
      const std::size_t blank = i < 2 ? text.find(' ') : text.size();
      if (blank == std::string_view::npos) return false;
      std::optional<int> n = WholeNumber(text.substr(0, blank), 1, 19);
      if (!n) return false;
      *fields[i] = *n;
      text = i < 2 ? text.substr(blank + 1) : std::string_view();
    }
    return IsCell(*cell);
  }

  Lines lines_;
  GameFileReading fault_;
};

// A record of no turns yet with what the game in memory is played with.
GameRecord RecordOfSettings(const Settings& s) {
  GameRecord r;
  r.game_type = s.game_type;
  r.player_mode = s.player_mode;
  r.skill_level = s.skill_level;
  r.wrap_rule = s.wrap_rule;
  r.layout_name = s.layout_name;
  r.in_progress = IsSet(s.game_in_progress);
  return r;
}

}  // namespace

bool ReplayRecord(GameRecord& r, int* bad_turn) {
  Board board;
  ResetBoardToStart(r.start, r.game_type, board);
  bool flag = r.player1_first;
  const int count = static_cast<int>(r.turns.size());
  for (int i = 0; i <= count; ++i) {
    if (i == r.played) {
      r.board = board;
      r.turn_flag = flag;
    }
    if (i == count) break;
    const CellRef& turn = r.turns[static_cast<std::size_t>(i)];
    if (turn != kNoCell && !MakeMove(board, turn, {flag, IsSet(r.wrap_rule), r.game_type}).made) {
      *bad_turn = i;
      return false;
    }
    flag = !flag;
  }
  return true;
}

std::optional<GameRecord> RecordOfGame(const Game& game) {
  const MoveHistory& h = game.history;
  GameRecord r = RecordOfSettings(game.settings);
  r.start = game.start_position;
  r.player1_first = h.player1_first;
  const int count = std::clamp(h.count, 0, MoveHistory::kCapacity);
  for (int i = 0; i < count; ++i) {
    const CellRef& turn = h.moves[static_cast<std::size_t>(i)];
    r.turns.push_back(IsCell(turn) ? turn : kNoCell);
  }
  r.played = std::clamp(h.index, 0, count);
  int bad_turn = 0;
  if (!ReplayRecord(r, &bad_turn) || !(r.board == game.board) || r.turn_flag != game.turn_flag) {
    return std::nullopt;
  }
  return r;
}

GameRecord RecordToKeep(const Game& game) {
  if (std::optional<GameRecord> record = RecordOfGame(game)) return std::move(*record);
  // The history no longer leads to the position in memory; the game is kept as it stands, from
  // this position on.
  GameRecord r = RecordOfSettings(game.settings);
  static_cast<Board&>(r.start) = game.board;
  r.player1_first = game.turn_flag;
  r.board = game.board;
  r.turn_flag = game.turn_flag;
  return r;
}

void ApplyGameRecord(const GameRecord& r, Game& game) {
  Settings& s = game.settings;
  MoveHistory& h = game.history;
  s.game_type = r.game_type;
  s.player_mode = r.player_mode;
  s.skill_level = r.skill_level;
  s.wrap_rule = r.wrap_rule;
  s.layout_name = r.layout_name;
  // AGAIN takes the side that moved first from the setting.
  s.first_mover = AsFlag(!r.player1_first);
  s.game_in_progress = AsFlag(r.in_progress);
  // A game taken from a file may have been tried out and taken back any number of times.
  s.tournament_conditions = kFalse;
  game.start_position = r.start;
  h.moves.fill(kNoCell);
  std::copy(r.turns.begin(), r.turns.end(), h.moves.begin());
  h.count = static_cast<int>(r.turns.size());
  h.index = r.played;
  h.player1_first = r.player1_first;
  game.board = r.board;
  game.turn_flag = r.turn_flag;
}

std::string FormatGameHistory(const GameRecord& r) {
  std::string text;
  auto line = [&text](const std::string& s) { text += s + "\r\n"; };
  auto number = [](int n) { return std::to_string(n); };
  line(std::string(kGameHistoryHeader));
  line("type " + number(static_cast<int>(r.game_type)));
  line("mode " + number(static_cast<int>(r.player_mode)));
  line("skill " + number(static_cast<int>(r.skill_level)));
  line("wrap " + number(r.wrap_rule));
  line("layout " + r.layout_name);
  line("first " + number(r.player1_first ? kPlayer1 : kPlayer2));
  for (int level = 1; level <= kLevels; ++level) {
    line("level " + number(level) + " " + LevelDigits(r.start, level));
  }
  line("turns " + number(static_cast<int>(r.turns.size())));
  for (const CellRef& turn : r.turns) {
    line(turn == kNoCell
             ? std::string("pass")
             : "move " + number(turn.x) + " " + number(turn.y) + " " + number(turn.level));
  }
  line("played " + number(r.played));
  line("to-move " + number(r.turn_flag ? kPlayer1 : kPlayer2));
  line(r.in_progress ? "state playing" : "state over");
  line("end");
  return text;
}

GameFileReading ParseGameHistory(std::string_view text) {
  if (text.size() > kGameHistoryLimit) return Fault(0, "file too long");
  return HistoryReader(text).Read();
}

std::string FormatSavedGame(const Settings& s, const Board& board, bool turn_flag) {
  std::string text;
  // As TextOutput prints a number: a blank or "-", the digits, one blank; then CR LF.
  auto line = [&text](int value) { text += IntToText(value) + " \r\n"; };
  line(static_cast<int>(s.game_type));
  line(static_cast<int>(s.player_mode));
  line(static_cast<int>(s.skill_level));
  line(AsFlag(turn_flag));
  // All three levels in every game type.
  for (int level = 1; level <= kLevels; ++level) {
    for (const Place& place : EvenFirstOrder()) line(board.At(place.x, place.y, level));
  }
  return text;
}

GameFileReading ParseSavedGame(std::string_view text) {
  if (text.size() > kSavedGameLimit) return Fault(0, "file too long");
  Lines lines(text);
  int values[kSavedGameLines];
  // The ranges of the four settings lines; the cells follow.
  const int low[4] = {1, 1, 1, kTrue};
  const int high[4] = {kGameTypes, kPlayerModes - 1, kSkillLevels, kFalse};
  for (int i = 0; i < kSavedGameLines; ++i) {
    std::string_view line;
    if (!lines.Next(&line)) return Fault(lines.Upcoming(), "file ends early");
    // As the game writes a number: a blank or a minus sign, the digits, a blank.
    const std::size_t first = line.find_first_not_of(' ');
    const std::size_t last = line.find_last_not_of(' ');
    std::optional<int> v;
    if (first != std::string_view::npos) {
      v = WholeNumber(line.substr(first, last - first + 1), i < 4 ? low[i] : kEmpty,
                      i < 4 ? high[i] : kPlayer2);
    }
    if (!v) return lines.Told(Fault(lines.Number(), "value out of range"));
    values[i] = *v;
  }
  if (!lines.AtEnd()) return Fault(lines.Upcoming(), "text after the end");

  GameRecord r;
  r.game_type = static_cast<GameType>(values[0]);
  r.player_mode = static_cast<PlayerMode>(values[1]);
  r.skill_level = static_cast<SkillLevel>(values[2]);
  r.player1_first = IsSet(values[3]);
  int i = 4;
  for (int level = 1; level <= kLevels; ++level) {
    for (const Place& place : EvenFirstOrder()) r.start.Set({place.x, place.y, level}, values[i++]);
  }
  int bad_turn = 0;
  ReplayRecord(r, &bad_turn);
  return {std::move(r), 0, {}};
}

std::string RefusalMessage(std::string_view name, const GameFileReading& reading) {
  std::string where = std::string(name);
  if (reading.line > 0) where += " line " + std::to_string(reading.line);
  const std::string tail = ". Click either button.";
  std::string message = "LOAD refused - " + where + ": " + reading.fault + tail;
  if (message.size() <= kRefusalColumns) return message;
  const std::string head = "Refused - " + where + ": ";
  const std::size_t room = kRefusalColumns - std::min(kRefusalColumns, head.size() + tail.size());
  return head + reading.fault.substr(0, room) + tail;
}

}  // namespace qv
