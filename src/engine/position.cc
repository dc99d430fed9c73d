#include "engine/position.h"

namespace qv::engine {

namespace {

// The raw shift of a direction, without masking to cells: every user masks the result with the
// empty cells or a side's pieces, which hold cells only.
inline Bits Towards(Bits set, int direction, bool wrap_rule) {
  if (!wrap_rule || direction > kDown) return Shift(set, kSteps[direction]);
  return Neighbours(set, direction, true);
}

std::uint64_t SplitMix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

ZobristKeys MakeZobrist() {
  ZobristKeys keys;
  std::uint64_t state = 0x51ed2701a3c0ffeeULL;  // fixed, so keys and searches repeat exactly
  for (auto& side : keys.piece) {
    for (auto& level : side) {
      for (auto& key : level) key = SplitMix(state);
    }
  }
  keys.player2_to_move = SplitMix(state);
  return keys;
}

std::uint64_t FlipKey(int level, Bits flipped) {
  const ZobristKeys& z = Zobrist();
  std::uint64_t key = 0;
  while (flipped.Any()) {
    const int i = flipped.PopFirst();
    key ^= z.piece[0][level][i] ^ z.piece[1][level][i];
  }
  return key;
}

}  // namespace

const ZobristKeys& Zobrist() {
  static const ZobristKeys keys = MakeZobrist();
  return keys;
}

CellRef ToCellRef(Move move) {
  if (move.IsPass()) return {};
  const Place p = kPlaces[move.Index()];
  if (p.x == 0) return {};
  return {p.x, p.y, move.Level() + 1};
}

Move FromCellRef(const CellRef& cell) {
  if (!IsCell(cell)) return Move::Pass();
  return Move::At(cell.level - 1, IndexOf(cell.x, cell.y));
}

int Position::PieceBalance() const {
  int balance = 0;
  for (int level = 0; level < levels; ++level) {
    balance += pieces[0][level].Count() - pieces[1][level].Count();
  }
  return balance;
}

int Position::EmptyCount() const {
  int empty = 0;
  for (int level = 0; level < levels; ++level) empty += Empty(level).Count();
  return empty;
}

std::uint64_t ComputeKey(const Position& position) {
  const ZobristKeys& z = Zobrist();
  std::uint64_t key = position.to_move == 1 ? z.player2_to_move : 0;
  for (int side = 0; side < 2; ++side) {
    for (int level = 0; level < kLevels; ++level) {
      Bits set = position.pieces[side][level];
      while (set.Any()) key ^= z.piece[side][level][set.PopFirst()];
    }
  }
  return key;
}

Position FromBoard(const Board& board, GameType game_type, bool wrap_rule, bool player1_to_move) {
  Position position;
  position.game_type = game_type;
  position.wrap_rule = wrap_rule;
  position.levels = LevelsInPlay(game_type);
  position.to_move = player1_to_move ? 0 : 1;
  for (int level = 0; level < kLevels; ++level) {
    for (const Place& p : EvenFirstOrder()) {
      const int value = board.At(p.x, p.y, level + 1);
      if (value == kPlayer1 || value == kPlayer2) {
        position.pieces[value - 1][level].Add(IndexOf(p.x, p.y));
      }
    }
  }
  position.key = ComputeKey(position);
  return position;
}

Board ToBoard(const Position& position) {
  Board board;
  for (int side = 0; side < 2; ++side) {
    for (int level = 0; level < kLevels; ++level) {
      Bits set = position.pieces[side][level];
      while (set.Any()) {
        const Place p = kPlaces[set.PopFirst()];
        board.Set({p.x, p.y, level + 1}, side + 1);
      }
    }
  }
  return board;
}

Bits LegalMoves(const Position& position, int level) {
  if (level >= position.levels) return {};
  const Bits own = position.Own(level);
  const Bits opponent = position.Opponent(level);
  const Bits empty = position.Empty(level);
  const bool wrap = position.wrap_rule;
  Bits moves;
  for (int d = 0; d < 6; ++d) {
    // The runs of opponent pieces that start next to an own piece grow one step at a time; an
    // empty cell right after a run is a move. Under the wrap rule a run ends at the latest on the
    // own piece it started from.
    Bits run = Towards(own, d, wrap) & opponent;
    while (run.Any()) {
      const Bits next = Towards(run, d, wrap);
      moves |= next & empty;
      run = next & opponent;
    }
  }
  if (position.CrossLines() && level != 1) {
    const Bits far = position.pieces[position.to_move][2 - level];
    const Bits middle = position.Opponent(1);
    for (int step : kCrossSteps) moves |= Shift(middle & Shift(far, -step), -step) & empty;
  }
  return moves;
}

bool HasLegalMove(const Position& position) {
  for (int level = 0; level < position.levels; ++level) {
    if (LegalMoves(position, level).Any()) return true;
  }
  return false;
}

Flips FlipsOf(const Position& position, Move move) {
  Flips flips;
  if (move.IsPass()) return flips;
  const int level = move.Level();
  const int at = move.Index();
  if (level >= position.levels || !position.Empty(level).Has(at)) return flips;
  const Bits own = position.Own(level);
  const Bits opponent = position.Opponent(level);
  for (int d = 0; d < 6; ++d) {
    Bits run;
    int i;
    if (position.wrap_rule && d <= kDown) {
      // The ring holds the empty cell `at`, so the walk ends there at the latest.
      const auto& next = kRing.next[d];
      for (i = next[at]; opponent.Has(i); i = next[i]) run.Add(i);
    } else {
      const int step = kSteps[d];
      for (i = at + step; opponent.Has(i); i += step) run.Add(i);
    }
    if (own.Has(i)) flips.plane |= run;
  }
  if (position.CrossLines() && level != 1) {
    const Bits far = position.pieces[position.to_move][2 - level];
    const Bits middle = position.Opponent(1);
    for (int step : kCrossSteps) {
      if (middle.Has(at + step) && far.Has(at + 2 * step)) flips.middle.Add(at + step);
    }
  }
  return flips;
}

int GainOf(const Position& position, Move move) {
  const int captured = FlipsOf(position, move).Count();
  return captured > 0 ? captured + 1 : 0;
}

int CountAllGains(const Position& position, std::array<MoveGain, kMaxMoves>& out) {
  int n = 0;
  for (int level = 0; level < position.levels; ++level) {
    Bits moves = LegalMoves(position, level);
    while (moves.Any()) {
      const Move move = Move::At(level, moves.PopFirst());
      out[n++] = MoveGain{move, FlipsOf(position, move).Count() + 1};
    }
  }
  return n;
}

bool Play(Position& position, Move move, Undo& undo) {
  const ZobristKeys& z = Zobrist();
  undo.move = move;
  undo.key = position.key;
  undo.flips = {};
  if (!move.IsPass()) {
    const Flips flips = FlipsOf(position, move);
    if (flips.plane.Empty() && flips.middle.Empty()) return false;
    undo.flips = flips;
    const int me = position.to_move;
    const int level = move.Level();
    const int at = move.Index();
    position.pieces[me][level] |= Bits::Of(at) | flips.plane;
    position.pieces[1 - me][level] ^= flips.plane;
    position.pieces[me][1] |= flips.middle;
    position.pieces[1 - me][1] ^= flips.middle;
    position.key ^= z.piece[me][level][at] ^ FlipKey(level, flips.plane) ^ FlipKey(1, flips.middle);
  }
  position.to_move ^= 1;
  position.key ^= z.player2_to_move;
  return true;
}

void Unplay(Position& position, const Undo& undo) {
  position.to_move ^= 1;
  position.key = undo.key;
  if (undo.move.IsPass()) return;
  const int me = position.to_move;
  const int level = undo.move.Level();
  position.pieces[me][level] ^= Bits::Of(undo.move.Index()) | undo.flips.plane;
  position.pieces[1 - me][level] |= undo.flips.plane;
  position.pieces[me][1] ^= undo.flips.middle;
  position.pieces[1 - me][1] |= undo.flips.middle;
}

}  // namespace qv::engine
