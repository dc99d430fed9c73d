/*
 * Turns a position held as bit sets, one per side and level, into its legal moves, captures and
 * gains, and plays and takes back moves on it. Legal moves come from whole-set shifts, while the
 * flips of a single move are worked out from its own cell; both join the runs in the plane with
 * the CrossLines. Playing a move asks for its flips first, changes the sets and the running key by
 * them, and fills an Undo that taking back needs, so moves are taken back in the reverse order of
 * play.
 */
#include "engine/position.h"

#include "engine/plane_moves.h"

namespace qv::engine {

namespace {

// The state moves on by an odd constant and every mixing step can be reversed, so successive calls
// give different values until the state has run through all 64-bit numbers.
constexpr std::uint64_t SplitMix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// The keys depend on the order of the draws as well as on the seed: changing the loops or drawing
// the last key earlier changes every key after that point.
constexpr ZobristKeys MakeZobrist() {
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

// Made by the compiler, so that a move reads them without a check that they are made.
constexpr ZobristKeys kZobristKeys = MakeZobrist();

// What turning a piece over changes in the key: it leaves one side and joins the other.
constexpr std::array<std::array<std::uint64_t, Bits::kSize>, kLevels> kFlipKeys = [] {
  std::array<std::array<std::uint64_t, Bits::kSize>, kLevels> keys{};
  for (int level = 0; level < kLevels; ++level) {
    for (int i = 0; i < Bits::kSize; ++i) {
      keys[level][i] = kZobristKeys.piece[0][level][i] ^ kZobristKeys.piece[1][level][i];
    }
  }
  return keys;
}();

// Gives 0 for an empty set, so a move without flips on a level leaves the key as it is. The result
// is the same whichever side gains the pieces.
inline std::uint64_t FlipKey(int level, Bits flipped) {
  std::uint64_t key = 0;
  while (flipped.Any()) key ^= kFlipKeys[level][flipped.PopFirst()];
  return key;
}

}  // namespace

const ZobristKeys& Zobrist() { return kZobristKeys; }

// Levels count from 0 in a Move and from 1 in a CellRef. A pass, or an index whose place has x of
// 0, gives the default CellRef.
CellRef ToCellRef(Move move) {
  if (move.IsPass()) return {};
  const Place p = kPlaces[move.Index()];
  if (p.x == 0) return {};
  return {p.x, p.y, move.Level() + 1};
}

// Anything that is not a cell becomes a pass, so a caller that must tell a bad cell from a pass
// has to check before calling.
Move FromCellRef(const CellRef& cell) {
  if (!IsCell(cell)) return Move::Pass();
  return Move::At(cell.level - 1, IndexOf(cell.x, cell.y));
}

// Works the key out from nothing, from the pieces and the side to move alone. PlayAt must change
// the key by the same terms, or a played position and the same one set up from a board would
// differ.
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
      // Other values leave the place out of both sets, so it counts for neither side. The player's
      // value less 1 is the side's index, which ToBoard turns back by adding 1.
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

namespace {

// The cells from which the CrossLine with this step captures: the middle level's piece one step
// on, and an own piece on the other outer level two steps on.
template <int kStep>
inline Bits CrossMoves(Bits far, Bits middle) {
  // Working backwards, the far pieces move one step back onto the middle pieces they would close,
  // and those that match move one more step back. A cell i stays when middle holds i + kStep and
  // far holds i + 2 * kStep.
  return StepBy<-kStep>(middle & StepBy<-kStep>(far));
}

// One set for each step, kept apart because a cell may capture along several CrossLines and the
// counts need each one. The first needs no shift: both pieces stand at the index of the move
// itself. Occupied cells are still in the sets, so callers mask them with the empty cells.
inline std::array<Bits, 7> CrossCaptures(Bits far, Bits middle) {
  return {middle & far,
          CrossMoves<kCrossSteps[1]>(far, middle),
          CrossMoves<kCrossSteps[2]>(far, middle),
          CrossMoves<kCrossSteps[3]>(far, middle),
          CrossMoves<kCrossSteps[4]>(far, middle),
          CrossMoves<kCrossSteps[5]>(far, middle),
          CrossMoves<kCrossSteps[6]>(far, middle)};
}

// Whether the moves of `level` also capture along the CrossLines: on the outer levels of the
// Multi level interactive game.
inline bool CrossesFrom(const Position& position, int level) {
  // The outer levels are 0 and 2, which is why 2 - level elsewhere names the other outer level;
  // for level 1 it would name level 1 itself, so this test must come first.
  return position.CrossLines() && level != 1;
}

inline Bits CrossSet(const Position& position, int level, int side) {
  if (!CrossesFrom(position, level)) return {};
  const std::array<Bits, 7> cross =
      CrossCaptures(position.pieces[side][2 - level], position.pieces[1 - side][1]);
  return (cross[0] | cross[1] | cross[2] | cross[3] | cross[4] | cross[5] | cross[6]) &
         position.Empty(level);
}

inline Bits LegalSet(const Position& position, int level, int side) {
  // A level outside the game has no moves, so callers may ask about any higher level without a
  // check of their own.
  if (level >= position.levels) return {};
  const Bits empty = position.Empty(level);
  return PlaneMoves(position.pieces[side][level], position.pieces[1 - side][level], empty,
                    position.wrap_rule) |
         CrossSet(position, level, side);
}

}  // namespace

Bits LegalMoves(const Position& position, int level) {
  return LegalSet(position, level, position.to_move);
}

QV_ENGINE_HOT Bits LegalMovesOf(const Position& position, int level, int side) {
  return LegalSet(position, level, side);
}

Bits CrossLineMoves(const Position& position, int level, int side) {
  return CrossSet(position, level, side);
}

// Stops at the first level with a move. It asks for the side to move only, so finding the end of
// the game takes a second call after a pass.
QV_ENGINE_HOT bool HasLegalMove(const Position& position) {
  for (int level = 0; level < position.levels; ++level) {
    if (LegalSet(position, level, position.to_move).Any()) return true;
  }
  return false;
}

namespace {

template <int kStep>
inline void AddCross(int at, Bits far, Bits middle, Bits& flips) {
  // A CrossLine captures exactly one piece, with no longer runs: the middle piece one step on
  // turns over only if an own piece stands two steps on.
  if (middle.Has(at + kStep) && far.Has(at + 2 * kStep)) flips.Add(at + kStep);
}

// The flips on the middle level along the CrossLines of a move on an outer level.
Bits CrossFlips(const Position& position, int level, int at) {
  const Bits far = position.pieces[position.to_move][2 - level];
  const Bits middle = position.Opponent(1);
  Bits flips;
  AddCross<kCrossSteps[0]>(at, far, middle, flips);
  AddCross<kCrossSteps[1]>(at, far, middle, flips);
  AddCross<kCrossSteps[2]>(at, far, middle, flips);
  AddCross<kCrossSteps[3]>(at, far, middle, flips);
  AddCross<kCrossSteps[4]>(at, far, middle, flips);
  AddCross<kCrossSteps[5]>(at, far, middle, flips);
  AddCross<kCrossSteps[6]>(at, far, middle, flips);
  return flips;
}

// Empty flips mean that the move captures nothing: a pass, a level not in play, an occupied cell
// or a cell that closes no run. PlayAt relies on this to refuse illegal moves. It reads the side
// to move, so it must run before the turn changes.
inline Flips FlipsAt(const Position& position, Move move) {
  Flips flips;
  if (move.IsPass()) return flips;
  const int level = move.Level();
  const int at = move.Index();
  if (level >= position.levels || !position.Empty(level).Has(at)) return flips;
  flips.plane = PlaneFlips(position.Own(level), position.Opponent(level), at, position.wrap_rule);
  if (CrossesFrom(position, level)) flips.middle = CrossFlips(position, level, at);
  return flips;
}

// The sum and the carry of three sets added place by place.
struct SumCarry {
  Bits sum;
  Bits carry;
};
inline SumCarry FullAdd(Bits a, Bits b, Bits c) {
  const Bits ab = a ^ b;
  // The carry is set where at least two of the three are. With all three set, ab is 0, the sum is
  // 1 and the carry is 1, which makes 3.
  return {ab ^ c, (a & b) | (ab & c)};
}

// Adds the CrossLine captures of every cell to its count: seven sets summed by full adders into
// a count of three bits, then added to the count of the plane.
inline void AddCrossCounts(const std::array<Bits, 7>& cross, CaptureCounts& counts) {
  // The s sets weigh 1 and the k sets weigh 2. For a cell in all seven sets, s1, k1, s2, k2, s3
  // and k3 are all 1, then k1 + k2 + k3 gives s4 = 1 and k4 = 1, so the count is 1 + 2 + 4 = 7.
  const auto [s1, k1] = FullAdd(cross[0], cross[1], cross[2]);
  const auto [s2, k2] = FullAdd(cross[3], cross[4], cross[5]);
  const auto [s3, k3] = FullAdd(s1, s2, cross[6]);
  const auto [s4, k4] = FullAdd(k1, k2, k3);
  const Bits add[3] = {s3, s4, k4};
  Bits carry;
  // The carry ripples up through the planes, and the one out of the last plane can be dropped: at
  // most 6 * 13 = 78 from the plane and 7 from the CrossLines make 85, below 128.
  for (int p = 0; p < 7; ++p) {
    const SumCarry r = FullAdd(counts.plane[p], p < 3 ? add[p] : Bits{}, carry);
    counts.plane[p] = r.sum;
    carry = r.carry;
  }
}

// The gains of every legal move of one level, counted for all cells at once.
inline int LevelGains(const Position& position, int level, MoveGain* out) {
  const Bits opponent = position.Opponent(level);
  const Bits empty = position.Empty(level);
  CaptureCounts counts =
      PlaneCaptureCounts(position.Own(level), opponent, empty, position.wrap_rule);
  if (CrossesFrom(position, level)) {
    std::array<Bits, 7> cross =
        CrossCaptures(position.pieces[position.to_move][2 - level], position.Opponent(1));
    // Without this mask an occupied cell could get a count and be listed as a move.
    for (Bits& c : cross) c &= empty;
    AddCrossCounts(cross, counts);
  }
  // Empty top planes are skipped for the whole level. If the largest count is 5, only planes 0 to
  // 2 are read for each move.
  int used = 7;
  while (used > 0 && counts.plane[used - 1].Empty()) --used;
  Bits moves;
  for (int p = 0; p < used; ++p) moves |= counts.plane[p];
  int n = 0;
  while (moves.Any()) {
    const int at = moves.PopFirst();
    const int word = at >> 6;
    const int bit = at & 63;
    // Starts at 1 for the piece placed. A cell set in planes 0 and 2 captures 1 + 4 = 5 pieces and
    // so gains 6.
    int count = 1;
    for (int p = 0; p < used; ++p) {
      count += static_cast<int>((counts.plane[p].w[word] >> bit) & 1) << p;
    }
    out[n++] = MoveGain{Move::At(level, at), count};
  }
  return n;
}

}  // namespace

QV_ENGINE_HOT Flips FlipsOf(const Position& position, Move move) { return FlipsAt(position, move); }

int GainOf(const Position& position, Move move) {
  const int captured = FlipsAt(position, move).Count();
  // Counts the placed piece as CountAllGains does, but gives 0 for a pass or an illegal move,
  // which that function leaves out of its list.
  return captured > 0 ? captured + 1 : 0;
}

// Each level writes on from where the last one stopped, so the moves come in order of level. Only
// the first n entries are set; the rest keep what they held.
QV_ENGINE_HOT int CountAllGains(const Position& position, std::array<MoveGain, kMaxMoves>& out) {
  int n = 0;
  for (int level = 0; level < position.levels; ++level) {
    n += LevelGains(position, level, out.data() + n);
  }
  return n;
}

namespace {

template <bool kWithKey>
inline bool PlayAt(Position& position, Move move, Undo& undo) {
  const ZobristKeys& z = kZobristKeys;
  undo.move = move;
  undo.key = position.key;
  undo.flips = {};
  if (!move.IsPass()) {
    const Flips flips = FlipsAt(position, move);
    // The position is still untouched here although undo has been written, so after a false result
    // Unplay must not be called.
    if (flips.plane.Empty() && flips.middle.Empty()) return false;
    undo.flips = flips;
    const int me = position.to_move;
    const int level = move.Level();
    const int at = move.Index();
    position.pieces[me][level] |= Bits::Of(at) | flips.plane;
    // The flips are all opponent pieces, so the exclusive or removes exactly them.
    position.pieces[1 - me][level] ^= flips.plane;
    if (position.CrossLines()) {
      position.pieces[me][1] |= flips.middle;
      position.pieces[1 - me][1] ^= flips.middle;
    }
    if constexpr (kWithKey) {
      position.key ^=
          z.piece[me][level][at] ^ FlipKey(level, flips.plane) ^ FlipKey(1, flips.middle);
    }
  }
  position.to_move ^= 1;
  // This changes even without the piece keys, so after PlayWithoutKey the key does not describe
  // the position until Unplay puts the saved one back.
  position.key ^= z.player2_to_move;
  return true;
}

}  // namespace

// Counts the lines of play to the given depth. A forced pass uses up one step of depth, and a
// position where neither side can move counts as one path however much depth is left.
QV_ENGINE_HOT std::uint64_t Perft(Position& position, int depth) {
  if (depth == 0) return 1;
  std::uint64_t paths = 0;
  bool any = false;
  Undo undo;
  for (int level = 0; level < position.levels; ++level) {
    Bits moves = LegalSet(position, level, position.to_move);
    while (moves.Any()) {
      any = true;
      // The result needs no check, since the moves come from LegalSet. One undo serves the whole
      // loop because each move is taken back before the next is played.
      PlayAt<true>(position, Move::At(level, moves.PopFirst()), undo);
      paths += Perft(position, depth - 1);
      Unplay(position, undo);
    }
  }
  if (any) return paths;
  PlayAt<true>(position, Move::Pass(), undo);
  paths = HasLegalMove(position) ? Perft(position, depth - 1) : 1;
  Unplay(position, undo);
  return paths;
}

QV_ENGINE_HOT bool Play(Position& position, Move move, Undo& undo) {
  return PlayAt<true>(position, move, undo);
}

QV_ENGINE_HOT bool PlayWithoutKey(Position& position, Move move, Undo& undo) {
  return PlayAt<false>(position, move, undo);
}

void Unplay(Position& position, const Undo& undo) {
  // The turn goes back first, so that me is the side that made the move.
  position.to_move ^= 1;
  position.key = undo.key;
  if (undo.move.IsPass()) return;
  const int me = position.to_move;
  const int level = undo.move.Level();
  // The placed piece and the flipped ones are all in this set after the move, so the exclusive or
  // takes them out. This holds only if every later move has been taken back already.
  position.pieces[me][level] ^= Bits::Of(undo.move.Index()) | undo.flips.plane;
  position.pieces[1 - me][level] |= undo.flips.plane;
  if (position.CrossLines()) {
    position.pieces[me][1] ^= undo.flips.middle;
    position.pieces[1 - me][1] |= undo.flips.middle;
  }
}

}  // namespace qv::engine
