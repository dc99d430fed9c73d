#include "engine/position.h"

namespace qv::engine {

namespace {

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
  static const ZobristKeys kKeys = MakeZobrist();
  return kKeys;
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
  return LegalMovesOf(position, level, position.to_move);
}

namespace {

template <int kStep>
inline Bits StepBy(Bits set) {
  if constexpr (kStep > 0) {
    return Shl(set, kStep);
  } else {
    return Shr(set, -kStep);
  }
}

template <int kDirection, bool kWrap>
inline Bits Towards(Bits set) {
  if constexpr (kWrap && kDirection <= kDown) {
    return Neighbours(set, kDirection, true);
  } else {
    return StepBy<kSteps[kDirection]>(set);
  }
}

// All six directions at once: the runs grow side by side, so the loop lasts as long as the longest
// run and the steps of different directions overlap in the processor.
template <bool kWrap>
Bits PlaneMoves(Bits own, Bits opponent, Bits empty) {
  Bits r0 = Towards<0, kWrap>(own) & opponent;
  Bits r1 = Towards<1, kWrap>(own) & opponent;
  Bits r2 = Towards<2, kWrap>(own) & opponent;
  Bits r3 = Towards<3, kWrap>(own) & opponent;
  Bits r4 = Towards<4, kWrap>(own) & opponent;
  Bits r5 = Towards<5, kWrap>(own) & opponent;
  Bits moves;
  while ((r0 | r1 | r2 | r3 | r4 | r5).Any()) {
    r0 = Towards<0, kWrap>(r0);
    r1 = Towards<1, kWrap>(r1);
    r2 = Towards<2, kWrap>(r2);
    r3 = Towards<3, kWrap>(r3);
    r4 = Towards<4, kWrap>(r4);
    r5 = Towards<5, kWrap>(r5);
    moves |= r0 | r1 | r2 | r3 | r4 | r5;
    r0 &= opponent;
    r1 &= opponent;
    r2 &= opponent;
    r3 &= opponent;
    r4 &= opponent;
    r5 &= opponent;
  }
  return moves & empty;
}

template <int kStep>
inline Bits CrossMoves(Bits far, Bits middle) {
  return StepBy<-kStep>(middle & StepBy<-kStep>(far));
}

}  // namespace

Bits LegalMovesOf(const Position& position, int level, int side) {
  if (level >= position.levels) return {};
  const Bits own = position.pieces[side][level];
  const Bits opponent = position.pieces[1 - side][level];
  const Bits empty = position.Empty(level);
  Bits moves = position.wrap_rule ? PlaneMoves<true>(own, opponent, empty)
                                  : PlaneMoves<false>(own, opponent, empty);
  if (position.CrossLines() && level != 1) {
    const Bits far = position.pieces[side][2 - level];
    const Bits middle = position.pieces[1 - side][1];
    const Bits cross = (middle & far) | CrossMoves<1>(far, middle) | CrossMoves<-1>(far, middle) |
                       CrossMoves<12>(far, middle) | CrossMoves<-12>(far, middle) |
                       CrossMoves<11>(far, middle) | CrossMoves<-11>(far, middle);
    moves |= cross & empty;
  }
  return moves;
}

bool HasLegalMove(const Position& position) {
  for (int level = 0; level < position.levels; ++level) {
    if (LegalMoves(position, level).Any()) return true;
  }
  return false;
}

namespace {

// Adds the run of opponent pieces from `at` in one direction when an own piece closes it.
template <int kStep>
inline void AddRun(int at, Bits own, Bits opponent, Bits& flips) {
  int i = at + kStep;
  if (!opponent.Has(i)) return;
  Bits run;
  do {
    run.Add(i);
    i += kStep;
  } while (opponent.Has(i));
  if (own.Has(i)) flips |= run;
}

// The same round a column under the wrap rule. The ring holds the empty cell `at`, so the walk
// ends there at the latest.
template <int kDirection>
inline void AddRingRun(int at, Bits own, Bits opponent, Bits& flips) {
  const auto& next = kRing.next[kDirection];
  int i = next[at];
  if (!opponent.Has(i)) return;
  Bits run;
  do {
    run.Add(i);
    i = next[i];
  } while (opponent.Has(i));
  if (own.Has(i)) flips |= run;
}

// Counting alone, for the gains: the same walks without building the sets.
template <int kStep>
inline int RunLength(int at, Bits own, Bits opponent) {
  int i = at + kStep;
  int n = 0;
  while (opponent.Has(i)) {
    ++n;
    i += kStep;
  }
  return own.Has(i) ? n : 0;
}

template <int kDirection>
inline int RingRunLength(int at, Bits own, Bits opponent) {
  const auto& next = kRing.next[kDirection];
  int i = next[at];
  int n = 0;
  while (opponent.Has(i)) {
    ++n;
    i = next[i];
  }
  return own.Has(i) ? n : 0;
}

template <int kStep>
inline void AddCross(int at, Bits far, Bits middle, Bits& flips) {
  if (middle.Has(at + kStep) && far.Has(at + 2 * kStep)) flips.Add(at + kStep);
}

}  // namespace

Flips FlipsOf(const Position& position, Move move) {
  Flips flips;
  if (move.IsPass()) return flips;
  const int level = move.Level();
  const int at = move.Index();
  if (level >= position.levels || !position.Empty(level).Has(at)) return flips;
  const Bits own = position.Own(level);
  const Bits opponent = position.Opponent(level);
  if (position.wrap_rule) {
    AddRingRun<kUp>(at, own, opponent, flips.plane);
    AddRingRun<kDown>(at, own, opponent, flips.plane);
  } else {
    AddRun<kSteps[kUp]>(at, own, opponent, flips.plane);
    AddRun<kSteps[kDown]>(at, own, opponent, flips.plane);
  }
  AddRun<kSteps[2]>(at, own, opponent, flips.plane);
  AddRun<kSteps[3]>(at, own, opponent, flips.plane);
  AddRun<kSteps[4]>(at, own, opponent, flips.plane);
  AddRun<kSteps[5]>(at, own, opponent, flips.plane);
  if (position.CrossLines() && level != 1) {
    const Bits far = position.pieces[position.to_move][2 - level];
    const Bits middle = position.Opponent(1);
    AddCross<kCrossSteps[0]>(at, far, middle, flips.middle);
    AddCross<kCrossSteps[1]>(at, far, middle, flips.middle);
    AddCross<kCrossSteps[2]>(at, far, middle, flips.middle);
    AddCross<kCrossSteps[3]>(at, far, middle, flips.middle);
    AddCross<kCrossSteps[4]>(at, far, middle, flips.middle);
    AddCross<kCrossSteps[5]>(at, far, middle, flips.middle);
    AddCross<kCrossSteps[6]>(at, far, middle, flips.middle);
  }
  return flips;
}

namespace {

// The pieces a legal move at `at` captures.
int CapturedBy(const Position& position, int level, int at) {
  const Bits own = position.Own(level);
  const Bits opponent = position.Opponent(level);
  int n = RunLength<kSteps[2]>(at, own, opponent) + RunLength<kSteps[3]>(at, own, opponent) +
          RunLength<kSteps[4]>(at, own, opponent) + RunLength<kSteps[5]>(at, own, opponent);
  if (position.wrap_rule) {
    n += RingRunLength<kUp>(at, own, opponent) + RingRunLength<kDown>(at, own, opponent);
  } else {
    n += RunLength<kSteps[kUp]>(at, own, opponent) + RunLength<kSteps[kDown]>(at, own, opponent);
  }
  if (position.CrossLines() && level != 1) {
    const Bits far = position.pieces[position.to_move][2 - level];
    const Bits middle = position.Opponent(1);
    for (int step : kCrossSteps) n += middle.Has(at + step) && far.Has(at + 2 * step);
  }
  return n;
}

}  // namespace

int GainOf(const Position& position, Move move) {
  const int captured = FlipsOf(position, move).Count();
  return captured > 0 ? captured + 1 : 0;
}

int CountAllGains(const Position& position, std::array<MoveGain, kMaxMoves>& out) {
  int n = 0;
  for (int level = 0; level < position.levels; ++level) {
    Bits moves = LegalMoves(position, level);
    while (moves.Any()) {
      const int at = moves.PopFirst();
      out[n++] = MoveGain{Move::At(level, at), CapturedBy(position, level, at) + 1};
    }
  }
  return n;
}

std::uint64_t Perft(Position& position, int depth) {
  if (depth == 0) return 1;
  std::uint64_t paths = 0;
  bool any = false;
  Undo undo;
  for (int level = 0; level < position.levels; ++level) {
    Bits moves = LegalMoves(position, level);
    while (moves.Any()) {
      any = true;
      Play(position, Move::At(level, moves.PopFirst()), undo);
      paths += Perft(position, depth - 1);
      Unplay(position, undo);
    }
  }
  if (any) return paths;
  Play(position, Move::Pass(), undo);
  paths = HasLegalMove(position) ? Perft(position, depth - 1) : 1;
  Unplay(position, undo);
  return paths;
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
