#include "board/rules.h"

namespace qv {

namespace {

struct Sides {
  int own;
  int opponent;
};

Sides SidesOf(bool player1_to_move) {
  return player1_to_move ? Sides{kPlayer1, kPlayer2} : Sides{kPlayer2, kPlayer1};
}

bool CrossLinesApply(GameType game_type, int level) {
  return game_type == GameType::kMultiLevel && (level == 1 || level == 3);
}

// Everything one empty cell would capture: the closed run of each plane direction and whether
// each CrossLine captures its middle piece. CountGains sums it and MakeMove turns it over, so the
// two cannot disagree.
struct Captures {
  std::array<int, kPlaneDirections.size()> runs{};
  std::array<bool, kCrossLines.size()> cross{};
  int total = 0;
};

// Opponent pieces passed from `from` before an own piece closes the line; 0 when the line ends
// on an empty place (the margin included). With the wrap rule a vertical walk cannot circle
// forever: the ring of the column contains `from`, which is empty, so it ends there.
int ClosedRun(const Board& board, Place from, int level, Direction direction, Sides sides,
              bool wrap_rule) {
  int run = 0;
  Place p = Step(from, direction, wrap_rule);
  while (board.At(p.x, p.y, level) == sides.opponent) {
    ++run;
    p = Step(p, direction, wrap_rule);
  }
  return board.At(p.x, p.y, level) == sides.own ? run : 0;
}

Captures FindCaptures(const Board& board, Place at, int level, Sides sides,
                      const RuleInputs& rules) {
  Captures c;
  for (std::size_t d = 0; d < kPlaneDirections.size(); ++d) {
    c.runs[d] = ClosedRun(board, at, level, kPlaneDirections[d], sides, rules.wrap_rule);
    c.total += c.runs[d];
  }
  if (CrossLinesApply(rules.game_type, level)) {
    const int far_level = OtherOuterLevel(level);
    for (std::size_t i = 0; i < kCrossLines.size(); ++i) {
      const CrossLine& line = kCrossLines[i];
      c.cross[i] = board.At(at.x + line.dx, at.y + line.dy, 2) == sides.opponent &&
                   board.At(at.x + 2 * line.dx, at.y + 2 * line.dy, far_level) == sides.own;
      if (c.cross[i]) ++c.total;
    }
  }
  return c;
}

}  // namespace

Gains CountGains(const Board& board, int x, int y, const RuleInputs& rules) {
  Gains gains;
  if (!IsCell(x, y)) return gains;
  const Sides sides = SidesOf(rules.player1_to_move);
  const int levels = LevelsInPlay(rules.game_type);
  for (int level = 1; level <= levels; ++level) {
    if (board.At(x, y, level) != kEmpty) continue;
    const int captured = FindCaptures(board, Place{x, y}, level, sides, rules).total;
    if (captured > 0) gains.by_level[level - 1] = captured + 1;
  }
  return gains;
}

MoveResult MakeMove(Board& board, const CellRef& cell, const RuleInputs& rules) {
  if (!IsCell(cell) || cell.level > LevelsInPlay(rules.game_type)) return {};
  if (board.At(cell) != kEmpty) return {};
  const Sides sides = SidesOf(rules.player1_to_move);
  const Place at{cell.x, cell.y};
  // All runs are found before any piece turns: the lines of different directions share only the
  // placed cell (with the wrap rule the up and down walks take opposite arcs of the ring), so
  // turning them one by one would give the same board.
  const Captures captures = FindCaptures(board, at, cell.level, sides, rules);
  if (captures.total == 0) return {};

  board.Set(cell, sides.own);
  for (std::size_t d = 0; d < kPlaneDirections.size(); ++d) {
    Place p = at;
    for (int i = 0; i < captures.runs[d]; ++i) {
      p = Step(p, kPlaneDirections[d], rules.wrap_rule);
      board.Set(CellRef{p.x, p.y, cell.level}, sides.own);
    }
  }
  for (std::size_t i = 0; i < kCrossLines.size(); ++i) {
    if (captures.cross[i]) {
      board.Set(CellRef{at.x + kCrossLines[i].dx, at.y + kCrossLines[i].dy, 2}, sides.own);
    }
  }
  return MoveResult{true, captures.total};
}

GainTable FillGainTable(const Board& board, const RuleInputs& rules) {
  GainTable table;
  for (const Place& p : EvenFirstOrder()) {
    const Gains gains = CountGains(board, p.x, p.y, rules);
    for (int level = 1; level <= kLevels; ++level) table.Set(p.x, p.y, level, gains[level]);
  }
  return table;
}

std::vector<CellRef> LegalCells(const Board& board, const RuleInputs& rules) {
  const GainTable gains = FillGainTable(board, rules);
  std::vector<CellRef> cells;
  for (int level = 1; level <= kLevels; ++level) {
    for (const Place& p : EvenFirstOrder()) {
      if (gains.At(p.x, p.y, level) > 0) cells.push_back({p.x, p.y, level});
    }
  }
  return cells;
}

std::uint64_t CountMovePaths(const Board& board, const RuleInputs& rules, int depth) {
  if (depth == 0) return 1;
  RuleInputs next = rules;
  next.player1_to_move = !rules.player1_to_move;
  const std::vector<CellRef> cells = LegalCells(board, rules);
  if (cells.empty()) {
    return LegalCells(board, next).empty() ? 1 : CountMovePaths(board, next, depth - 1);
  }
  std::uint64_t paths = 0;
  for (const CellRef& cell : cells) {
    Board after = board;
    MakeMove(after, cell, rules);
    paths += CountMovePaths(after, next, depth - 1);
  }
  return paths;
}

}  // namespace qv
