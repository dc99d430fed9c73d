#include "engine/plane_moves.h"

#include <cstdlib>
#include <cstring>

#include "engine/geometry.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define QV_ENGINE_WIDE 1
#include <immintrin.h>
#endif

namespace qv::engine {

namespace {

template <bool kWrap>
inline Bits NarrowMoves(Bits own, Bits opponent, Bits empty) {
  const std::array<Bits, 6> closed = ClosedRuns<kWrap>(own, opponent, empty);
  return closed[0] | closed[1] | closed[2] | closed[3] | closed[4] | closed[5];
}

inline Bits NarrowNeighbours(Bits set, bool wrap_rule) {
  // The four diagonal steps and, without the wrap rule, the two vertical ones are plain shifts.
  Bits all = Shr(set, 12) | Shl(set, 11) | Shl(set, 12) | Shr(set, 11);
  if (wrap_rule) {
    all |= Neighbours(set, kUp, true) | Neighbours(set, kDown, true);
  } else {
    all |= Shr(set, 1) | Shl(set, 1);
  }
  return all & kCells;
}

// A count for every place at once, bit-sliced as in CaptureCounts. Only the planes in use hold
// anything: the counts are mostly small, and the rest is never cleared.
struct PlaceCounts {
  std::array<Bits, 7> plane;
  int used = 0;

  // Adds one to the count of every place in `set`.
  void Add(Bits set) {
    for (int p = 0; p < used; ++p) {
      const Bits carry = plane[p] & set;
      plane[p] ^= set;
      set = carry;
      if (set.Empty()) return;
    }
    if (used < static_cast<int>(plane.size())) plane[used++] = set;
  }
};

// Adds to the count of each cell of `closed` the length of its run in direction kDirection: the
// cells whose k-th place that way is still an opponent's piece gain one for each k.
template <int kDirection, bool kWrap>
inline void CountRuns(Bits closed, Bits opponent, PlaceCounts& counts) {
  constexpr int kBack = kOpposite[kDirection];
  Bits ahead = Towards<kBack, kWrap>(opponent);  // the places k steps before an opponent's piece
  Bits run = closed & ahead;
  while (run.Any()) {
    counts.Add(run);
    ahead = Towards<kBack, kWrap>(ahead);
    run &= ahead;
  }
}

template <bool kWrap>
inline CaptureCounts NarrowCaptureCounts(Bits own, Bits opponent, Bits empty) {
  const std::array<Bits, 6> closed = ClosedRuns<kWrap>(own, opponent, empty);
  PlaceCounts counts;
  CountRuns<0, kWrap>(closed[0], opponent, counts);
  CountRuns<1, kWrap>(closed[1], opponent, counts);
  CountRuns<2, kWrap>(closed[2], opponent, counts);
  CountRuns<3, kWrap>(closed[3], opponent, counts);
  CountRuns<4, kWrap>(closed[4], opponent, counts);
  CountRuns<5, kWrap>(closed[5], opponent, counts);
  CaptureCounts out;
  for (int p = 0; p < counts.used; ++p) out.plane[p] = counts.plane[p];
  return out;
}

// The cells next to every place in all six directions, and in the four diagonal ones.
struct Adjacent {
  std::array<Bits, Bits::kSize> all{};
  std::array<Bits, Bits::kSize> diagonal{};
};
constexpr Adjacent kAdjacent = [] {
  Adjacent a;
  for (int i = 0; i < Bits::kSize; ++i) {
    if (!kCells.HasIn(i)) continue;
    for (int d = 0; d < 6; ++d) {
      const int j = i + kSteps[d];
      if (!kCells.Has(j)) continue;
      a.all[i].Add(j);
      if (d > kDown) a.diagonal[i].Add(j);
    }
  }
  return a;
}();

// A set with a fourth, empty word: a walk from a cell goes at most two places beyond the grid
// (geometry.h), so it reads its places without a check of the index.
struct Padded {
  std::uint64_t w[4];
  explicit Padded(Bits b) : w{b.w[0], b.w[1], b.w[2], 0} {}
  bool Has(int i) const { return ((w[i >> 6] >> (i & 63)) & 1) != 0; }
};

// Adds the runs of opponent pieces from `at` that an own piece closes, in the directions where a
// neighbour of `at` in `near` starts one.
inline void AddRuns(int at, Bits near, const Padded& own, const Padded& opponent, Bits& flips) {
  while (near.Any()) {
    const int first = near.PopFirst();
    const int step = first - at;
    int i = first;
    Bits run;
    do {
      run.Add(i);
      i += step;
    } while (opponent.Has(i));
    if (own.Has(i)) flips |= run;
  }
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

// The flips walked: only the directions whose first place holds an opponent's piece. Under the
// wrap rule the vertical ones go round the column.
inline Bits NarrowFlips(const Bits& own, const Bits& opponent, int at, bool wrap_rule) {
  Bits flips;
  if (wrap_rule) {
    AddRingRun<kUp>(at, own, opponent, flips);
    AddRingRun<kDown>(at, own, opponent, flips);
  }
  const Bits near = (wrap_rule ? kAdjacent.diagonal[at] : kAdjacent.all[at]) & opponent;
  AddRuns(at, near, Padded(own), Padded(opponent), flips);
  return flips;
}

#if QV_ENGINE_WIDE

#define QV_WIDE_INLINE __attribute__((target("avx2"), always_inline)) inline
#define QV_WIDE __attribute__((target("avx2")))

// A set of places for each of four directions: word k of every direction's set in one vector,
// lane j for direction j. The directions come in two groups of three, those whose index steps
// are positive and those whose steps are negative, so that a group's step is a shift the same
// way in every lane, each lane by its own count. The fourth lane of a group stays empty.
struct Wide {
  __m256i w[3];
};

QV_WIDE_INLINE Wide Broadcast(Bits b) {
  return {{_mm256_set1_epi64x(static_cast<long long>(b.w[0])),
           _mm256_set1_epi64x(static_cast<long long>(b.w[1])),
           _mm256_set1_epi64x(static_cast<long long>(b.w[2]))}};
}
// The first lane from one set, the other three from another.
QV_WIDE_INLINE Wide FirstLaneApart(Bits first, Bits rest) {
  Wide v;
  for (int k = 0; k < 3; ++k) {
    const auto r = static_cast<long long>(rest.w[k]);
    v.w[k] = _mm256_setr_epi64x(static_cast<long long>(first.w[k]), r, r, r);
  }
  return v;
}
QV_WIDE_INLINE Wide And(Wide a, Wide b) {
  return {{_mm256_and_si256(a.w[0], b.w[0]), _mm256_and_si256(a.w[1], b.w[1]),
           _mm256_and_si256(a.w[2], b.w[2])}};
}
QV_WIDE_INLINE Wide Or(Wide a, Wide b) {
  return {{_mm256_or_si256(a.w[0], b.w[0]), _mm256_or_si256(a.w[1], b.w[1]),
           _mm256_or_si256(a.w[2], b.w[2])}};
}
QV_WIDE_INLINE Wide Xor(Wide a, Wide b) {
  return {{_mm256_xor_si256(a.w[0], b.w[0]), _mm256_xor_si256(a.w[1], b.w[1]),
           _mm256_xor_si256(a.w[2], b.w[2])}};
}
QV_WIDE_INLINE Wide Nothing() {
  return {{_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()}};
}
QV_WIDE_INLINE __m256i AnyOf(Wide a) {
  return _mm256_or_si256(_mm256_or_si256(a.w[0], a.w[1]), a.w[2]);
}

// Up by each lane's count n (0 < n < 64; a count of 0 with a complement of 64 keeps a lane as it
// is and brings nothing over from the word below).
QV_WIDE_INLINE Wide ShiftUp(Wide a, __m256i n, __m256i complement) {
  return {{_mm256_sllv_epi64(a.w[0], n),
           _mm256_or_si256(_mm256_sllv_epi64(a.w[1], n), _mm256_srlv_epi64(a.w[0], complement)),
           _mm256_or_si256(_mm256_sllv_epi64(a.w[2], n), _mm256_srlv_epi64(a.w[1], complement))}};
}
QV_WIDE_INLINE Wide ShiftDown(Wide a, __m256i n, __m256i complement) {
  return {{_mm256_or_si256(_mm256_srlv_epi64(a.w[0], n), _mm256_sllv_epi64(a.w[1], complement)),
           _mm256_or_si256(_mm256_srlv_epi64(a.w[1], n), _mm256_sllv_epi64(a.w[2], complement)),
           _mm256_srlv_epi64(a.w[2], n)}};
}
template <bool kUpward>
QV_WIDE_INLINE Wide Shift(Wide a, __m256i n, __m256i complement) {
  return kUpward ? ShiftUp(a, n, complement) : ShiftDown(a, n, complement);
}

QV_WIDE_INLINE std::uint64_t LanesOr(__m256i v) {
  __m128i x = _mm_or_si128(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  x = _mm_or_si128(x, _mm_unpackhi_epi64(x, x));
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(x));
}

// The first lane of each group is the vertical direction (down in the positive group, up in the
// negative one). Under the wrap rule it goes round its column: the cell at the far end of a column
// steps to the other end, nine places back in a column of ten cells, eight in one of nine.
struct Ring {
  Wide keep;  // the first lane: the cells that are not at that end; the others: everything
  Wide ends;  // the first lane: the ends; the others: nothing
  Wide ten;   // the first lane: the ends of the columns of ten cells; the others: nothing
  Wide nine;  // the same for the columns of nine
};

QV_WIDE_INLINE Ring RingOf(Bits ends) {
  const Bits all = ~Bits{};
  return {FirstLaneApart(~ends, all), FirstLaneApart(ends, Bits{}),
          FirstLaneApart(ends & kEvenColumns, Bits{}),
          FirstLaneApart(ends & ~kEvenColumns, Bits{})};
}

// One step of a group: under the wrap rule the ring's ends go the other way, to the other end.
template <bool kUpward, bool kWrap>
QV_WIDE_INLINE Wide Step(Wide a, __m256i n, __m256i complement, const Ring& ring) {
  if constexpr (kWrap) {
    // Most steps have nothing at the ends of the columns: then the step is a plain shift.
    if (_mm256_testz_si256(AnyOf(And(a, ring.ends)), _mm256_set1_epi64x(-1))) {
      return Shift<kUpward>(a, n, complement);
    }
    const Wide round_ten =
        Shift<!kUpward>(And(a, ring.ten), _mm256_set1_epi64x(9), _mm256_set1_epi64x(64 - 9));
    const Wide round_nine =
        Shift<!kUpward>(And(a, ring.nine), _mm256_set1_epi64x(8), _mm256_set1_epi64x(64 - 8));
    return Or(Shift<kUpward>(And(a, ring.keep), n, complement), Or(round_ten, round_nine));
  } else {
    return Shift<kUpward>(a, n, complement);
  }
}

// Counts of the positive group: down, upper right, lower right; of the negative group: up, lower
// left, upper left. Both are the same magnitudes.
static_assert(kSteps[1] == 1 && kSteps[3] == 11 && kSteps[4] == 12);
static_assert(kSteps[0] == -1 && kSteps[5] == -11 && kSteps[2] == -12);

template <bool kWrap>
struct Walk {
  __m256i n;
  __m256i complement;
  Ring up_ring{};    // the positive group walks down the columns
  Ring down_ring{};  // and the negative one up
  Wide opponent;     // in the three lanes of a group; the fourth never meets one and stays empty

  QV_WIDE_INLINE explicit Walk(Bits opponent_set) {
    n = _mm256_setr_epi64x(1, 11, 12, 0);
    complement = _mm256_setr_epi64x(63, 53, 52, 64);
    if constexpr (kWrap) {
      up_ring = RingOf(kColumnBottoms);
      down_ring = RingOf(kColumnTops);
    }
    for (int k = 0; k < 3; ++k) {
      const auto o = static_cast<long long>(opponent_set.w[k]);
      opponent.w[k] = _mm256_setr_epi64x(o, o, o, 0);
    }
  }
  QV_WIDE_INLINE Wide Up(Wide a) const { return Step<true, kWrap>(a, n, complement, up_ring); }
  QV_WIDE_INLINE Wide Down(Wide a) const { return Step<false, kWrap>(a, n, complement, down_ring); }
};

// The places reached from the own pieces over runs of opponent pieces, in any direction: the
// lanes of both groups in one set, so that the walk keeps all it needs in registers.
template <bool kWrap>
QV_WIDE_INLINE Wide WideReach(const Bits& own, const Bits& opponent) {
  const Walk<kWrap> walk(opponent);
  const Wide start = Broadcast(own);
  Wide up = And(walk.Up(start), walk.opponent);
  Wide down = And(walk.Down(start), walk.opponent);
  Wide reached = Nothing();
  // Two steps between the tests: most runs are short, and a test costs more than a step.
  while (!_mm256_testz_si256(_mm256_or_si256(AnyOf(up), AnyOf(down)), _mm256_set1_epi64x(-1))) {
    up = walk.Up(up);
    down = walk.Down(down);
    reached = Or(reached, Or(up, down));
    up = walk.Up(And(up, walk.opponent));
    down = walk.Down(And(down, walk.opponent));
    reached = Or(reached, Or(up, down));
    up = And(up, walk.opponent);
    down = And(down, walk.opponent);
  }
  return reached;
}

// The four lanes of each word ORed together: a set of places.
QV_WIDE_INLINE Bits LanesOr(const Wide& a) {
  return {{LanesOr(a.w[0]), LanesOr(a.w[1]), LanesOr(a.w[2])}};
}

template <bool kWrap>
QV_WIDE Bits WideMoves(const Bits& own, const Bits& opponent, const Bits& empty) {
  return LanesOr(WideReach<kWrap>(own, opponent)) & empty;
}

// The run lengths of one direction in each lane of a group, in binary: bit j of the length
// that ends on cell i in bit i of plane[j]. Four bits hold the longest run, 13. The walk sets
// plane j at length 2^j, where it first has a bit, and clears the planes it never reached when it
// stops early, so no plane is cleared only to be written.
struct WideLengths {
  Wide rising[4];
  Wide falling[4];
};

// One step of the walks from the own pieces: `up` and `down` hold the ends of runs of kLength
// opponent pieces; the empty places one step on close those runs.
template <int kLength, bool kWrap>
QV_WIDE_INLINE void AddLengths(const Walk<kWrap>& walk, const Wide& empty, Wide up, Wide down,
                               WideLengths& lengths) {
  up = walk.Up(up);
  down = walk.Down(down);
  const Wide closed_up = And(up, empty);
  const Wide closed_down = And(down, empty);
  // A place closes a run of each direction once, so the bits of the length are simply ORed in.
  for (int j = 0; j < 4; ++j) {
    if (kLength == 1 << j) {
      lengths.rising[j] = closed_up;
      lengths.falling[j] = closed_down;
    } else if (((kLength >> j) & 1) != 0) {
      lengths.rising[j] = Or(lengths.rising[j], closed_up);
      lengths.falling[j] = Or(lengths.falling[j], closed_down);
    }
  }
  if constexpr (kLength < 13) {
    up = And(up, walk.opponent);
    down = And(down, walk.opponent);
    // A test every two steps: most runs are short, and a test costs more than a step.
    if constexpr (kLength % 2 == 0) {
      if (_mm256_testz_si256(_mm256_or_si256(AnyOf(up), AnyOf(down)), _mm256_set1_epi64x(-1))) {
        for (int j = 0; j < 4; ++j) {
          if (kLength < 1 << j) lengths.rising[j] = lengths.falling[j] = Nothing();
        }
        return;
      }
    }
    AddLengths<kLength + 1, kWrap>(walk, empty, up, down, lengths);
  }
}

// The lanes of one plane of three words turned round: vector l holds the three words of lane l.
QV_WIDE_INLINE void Transpose(const Wide& a, __m256i (&lanes)[3]) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i t0 = _mm256_unpacklo_epi64(a.w[0], a.w[1]);
  const __m256i t1 = _mm256_unpackhi_epi64(a.w[0], a.w[1]);
  const __m256i t2 = _mm256_unpacklo_epi64(a.w[2], zero);
  const __m256i t3 = _mm256_unpackhi_epi64(a.w[2], zero);
  lanes[0] = _mm256_permute2x128_si256(t0, t2, 0x20);
  lanes[1] = _mm256_permute2x128_si256(t1, t3, 0x20);
  lanes[2] = _mm256_permute2x128_si256(t0, t2, 0x31);
}

template <bool kWrap>
QV_WIDE CaptureCounts WideCaptureCounts(const Bits& own, const Bits& opponent, const Bits& empty) {
  const Walk<kWrap> walk(opponent);
  const Wide start = Broadcast(own);
  const Wide up = And(walk.Up(start), walk.opponent);
  const Wide down = And(walk.Down(start), walk.opponent);
  CaptureCounts out;
  if (_mm256_testz_si256(_mm256_or_si256(AnyOf(up), AnyOf(down)), _mm256_set1_epi64x(-1))) {
    return out;
  }
  WideLengths lengths;
  AddLengths<1, kWrap>(walk, Broadcast(empty), up, down, lengths);
  // The two groups added lane by lane: five bits for each pair of directions.
  Wide pair[5];
  Wide carry = And(lengths.rising[0], lengths.falling[0]);
  pair[0] = Xor(lengths.rising[0], lengths.falling[0]);
  for (int j = 1; j < 4; ++j) {
    const Wide x = Xor(lengths.rising[j], lengths.falling[j]);
    pair[j] = Xor(x, carry);
    carry = Or(And(lengths.rising[j], lengths.falling[j]), And(x, carry));
  }
  pair[4] = carry;
  // Then the three pairs, each now a whole set in one vector: a carry-save step and a ripple.
  __m256i sum[5];
  __m256i carries[5];
  for (int j = 0; j < 5; ++j) {
    __m256i l[3];
    Transpose(pair[j], l);
    const __m256i x = _mm256_xor_si256(l[0], l[1]);
    sum[j] = _mm256_xor_si256(x, l[2]);
    carries[j] = _mm256_or_si256(_mm256_and_si256(l[0], l[1]), _mm256_and_si256(x, l[2]));
  }
  alignas(32) std::uint64_t words[7][4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(words[0]), sum[0]);
  __m256i c = _mm256_setzero_si256();
  for (int j = 1; j < 5; ++j) {
    const __m256i x = _mm256_xor_si256(sum[j], carries[j - 1]);
    _mm256_store_si256(reinterpret_cast<__m256i*>(words[j]), _mm256_xor_si256(x, c));
    c = _mm256_or_si256(_mm256_and_si256(sum[j], carries[j - 1]), _mm256_and_si256(x, c));
  }
  _mm256_store_si256(reinterpret_cast<__m256i*>(words[5]), _mm256_xor_si256(carries[4], c));
  _mm256_store_si256(reinterpret_cast<__m256i*>(words[6]), _mm256_and_si256(carries[4], c));
  for (int j = 0; j < 7; ++j) {
    for (int k = 0; k < 3; ++k) out.plane[j].w[k] = words[j][k];
  }
  return out;
}

template <bool kWrap>
QV_WIDE Bits WideNeighbours(const Bits& set) {
  const Walk<kWrap> walk(kCells);  // the steps beyond the grid are dropped with the fourth lane
  const Wide start = Broadcast(set);
  return LanesOr(And(Or(walk.Up(start), walk.Down(start)), walk.opponent));
}

template <bool kWrap>
QV_WIDE PlaneFeatures WideFeatures(const Bits& own, const Bits& opponent, const Bits& empty,
                                   const Bits& marked) {
  PlaneFeatures f;
  f.moves = WideMoves<kWrap>(own, opponent, empty);
  const Walk<kWrap> walk(kCells);  // the steps beyond the grid are dropped with the fourth lane
  const Wide a = Broadcast(own);
  const Wide b = Broadcast(empty);
  const Wide c = Broadcast(marked);
  f.near_own = LanesOr(And(Or(walk.Up(a), walk.Down(a)), walk.opponent));
  f.near_empty = LanesOr(And(Or(walk.Up(b), walk.Down(b)), walk.opponent));
  f.near_marked = LanesOr(And(Or(walk.Up(c), walk.Down(c)), walk.opponent));
  return f;
}

// The rays of one group of directions from every place, for the flips of a move: lane j (0..2)
// of word k holds word k of the cells beyond the place in the group's direction j. The negative
// group is held with its indices turned round (i to 191 - i), so that in both groups a ray runs
// towards higher indices and the cell nearest the place is the ray's lowest.
struct alignas(32) RayLanes {
  std::uint64_t w[3][4];
};
struct FlipRays {
  std::array<RayLanes, Bits::kSize> rising{};   // down, upper right, lower right
  std::array<RayLanes, Bits::kSize> falling{};  // up, lower left, upper left; turned round
};
// Under the wrap rule a vertical run that reaches the end of its column goes on from the other
// end towards the cell: the fourth lane of each group holds that second part, in the order of the
// walk (from the top down for the group that walks down, from the bottom up, turned round, for
// the other).
template <bool kWrap>
constexpr FlipRays MakeFlipRays() {
  constexpr int kRising[3] = {1, 3, 4};
  constexpr int kFalling[3] = {0, 5, 2};
  FlipRays r;
  const auto add = [](RayLanes& rays, int lane, int index) {
    rays.w[index >> 6][lane] |= std::uint64_t{1} << (index & 63);
  };
  const auto turned = [](int index) { return Bits::kSize - 1 - index; };
  for (int i = 0; i < Bits::kSize; ++i) {
    if (!kCells.HasIn(i)) continue;
    for (int lane = 0; lane < 3; ++lane) {
      const int rise = kSteps[kRising[lane]];
      const int fall = kSteps[kFalling[lane]];
      for (int j = i + rise; kCells.Has(j); j += rise) add(r.rising[i], lane, j);
      for (int j = i + fall; kCells.Has(j); j += fall) add(r.falling[i], lane, turned(j));
    }
    if (!kWrap) continue;
    // The cells above i go on from the walk down, those below it from the walk up.
    for (int j = i - 1; kCells.Has(j); --j) add(r.rising[i], 3, j);
    for (int j = i + 1; kCells.Has(j); ++j) add(r.falling[i], 3, turned(j));
  }
  return r;
}
constexpr FlipRays kFlipRays = MakeFlipRays<false>();
constexpr FlipRays kRingFlipRays = MakeFlipRays<true>();

// Bits turned round within every word, bit p to bit 63 - p.
QV_WIDE_INLINE __m256i WordsTurnedRound(__m256i v) {
  // The bits of each byte turned round by nibbles, then the bytes of each word.
  const __m256i low_nibbles = _mm256_set1_epi8(0x0f);
  const __m256i turned_low = _mm256_setr_epi8(
      0x00, static_cast<char>(0x80), 0x40, static_cast<char>(0xc0), 0x20, static_cast<char>(0xa0),
      0x60, static_cast<char>(0xe0), 0x10, static_cast<char>(0x90), 0x50, static_cast<char>(0xd0),
      0x30, static_cast<char>(0xb0), 0x70, static_cast<char>(0xf0), 0x00, static_cast<char>(0x80),
      0x40, static_cast<char>(0xc0), 0x20, static_cast<char>(0xa0), 0x60, static_cast<char>(0xe0),
      0x10, static_cast<char>(0x90), 0x50, static_cast<char>(0xd0), 0x30, static_cast<char>(0xb0),
      0x70, static_cast<char>(0xf0));
  const __m256i turned_high = _mm256_setr_epi8(
      0x0, 0x8, 0x4, 0xc, 0x2, 0xa, 0x6, 0xe, 0x1, 0x9, 0x5, 0xd, 0x3, 0xb, 0x7, 0xf, 0x0, 0x8, 0x4,
      0xc, 0x2, 0xa, 0x6, 0xe, 0x1, 0x9, 0x5, 0xd, 0x3, 0xb, 0x7, 0xf);
  const __m256i bytes_round =
      _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,
                       15, 14, 13, 12, 11, 10, 9, 8);
  const __m256i low = _mm256_and_si256(v, low_nibbles);
  const __m256i high = _mm256_and_si256(_mm256_srli_epi16(v, 4), low_nibbles);
  const __m256i bits =
      _mm256_or_si256(_mm256_shuffle_epi8(turned_low, low), _mm256_shuffle_epi8(turned_high, high));
  return _mm256_shuffle_epi8(bits, bytes_round);
}

// The flips of one group, given the words of the own and the opponent's sets in every lane: in
// each lane the ray's cells before its first place that holds no opponent piece, where that place
// holds an own piece. No branch and no loop: the first such place is the lowest bit of the ray
// without the opponent's pieces, which a subtraction finds.
template <bool kWrap>
QV_WIDE_INLINE __m256i GroupFlips(const RayLanes& rays, __m256i own0, __m256i own1, __m256i own2,
                                  __m256i o0, __m256i o1, __m256i o2) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i r0 = _mm256_load_si256(reinterpret_cast<const __m256i*>(rays.w[0]));
  const __m256i r1 = _mm256_load_si256(reinterpret_cast<const __m256i*>(rays.w[1]));
  const __m256i r2 = _mm256_load_si256(reinterpret_cast<const __m256i*>(rays.w[2]));
  // The places that end a run: no opponent piece.
  const __m256i x0 = _mm256_andnot_si256(o0, r0);
  const __m256i x1 = _mm256_andnot_si256(o1, r1);
  const __m256i x2 = _mm256_andnot_si256(o2, r2);
  // x - 1 over three words: x ^ (x - 1) sets the bits up to the first end.
  const __m256i borrow0 = _mm256_cmpeq_epi64(x0, zero);
  const __m256i borrow1 = _mm256_and_si256(borrow0, _mm256_cmpeq_epi64(x1, zero));
  const __m256i m0 = _mm256_xor_si256(x0, _mm256_add_epi64(x0, _mm256_set1_epi64x(-1)));
  const __m256i m1 = _mm256_xor_si256(x1, _mm256_add_epi64(x1, borrow0));
  const __m256i m2 = _mm256_xor_si256(x2, _mm256_add_epi64(x2, borrow1));
  // An own piece at the first end closes the run.
  const __m256i c0 = _mm256_and_si256(_mm256_and_si256(x0, m0), own0);
  const __m256i c1 = _mm256_and_si256(_mm256_and_si256(x1, m1), own1);
  const __m256i c2 = _mm256_and_si256(_mm256_and_si256(x2, m2), own2);
  const __m256i open = _mm256_cmpeq_epi64(_mm256_or_si256(_mm256_or_si256(c0, c1), c2), zero);
  __m256i f0 = _mm256_andnot_si256(open, _mm256_and_si256(_mm256_and_si256(r0, o0), m0));
  __m256i f1 = _mm256_andnot_si256(open, _mm256_and_si256(_mm256_and_si256(r1, o1), m1));
  __m256i f2 = _mm256_andnot_si256(open, _mm256_and_si256(_mm256_and_si256(r2, o2), m2));
  if constexpr (kWrap) {
    // The fourth lane counts only where the vertical ray of the first holds opponent pieces to
    // its end; then, if the fourth closes its run, the first turns over its whole ray.
    const __m256i lane0 = _mm256_setr_epi64x(-1, 0, 0, 0);
    const __m256i lane3 = _mm256_setr_epi64x(0, 0, 0, -1);
    const __m256i no_end = _mm256_cmpeq_epi64(_mm256_or_si256(_mm256_or_si256(x0, x1), x2), zero);
    const __m256i goes_round = _mm256_permute4x64_epi64(no_end, 0x00);
    const __m256i whole = _mm256_and_si256(
        lane0, _mm256_andnot_si256(_mm256_permute4x64_epi64(open, 0xff), goes_round));
    const __m256i dropped = _mm256_andnot_si256(goes_round, lane3);
    f0 = _mm256_or_si256(_mm256_andnot_si256(dropped, f0), _mm256_and_si256(whole, r0));
    f1 = _mm256_or_si256(_mm256_andnot_si256(dropped, f1), _mm256_and_si256(whole, r1));
    f2 = _mm256_or_si256(_mm256_andnot_si256(dropped, f2), _mm256_and_si256(whole, r2));
  }
  // The lanes of each word ORed, the three words packed into one vector: pairs of lanes first,
  // then the two halves.
  const __m256i t01 = _mm256_or_si256(_mm256_unpacklo_epi64(f0, f1), _mm256_unpackhi_epi64(f0, f1));
  const __m256i t2 =
      _mm256_or_si256(_mm256_unpacklo_epi64(f2, zero), _mm256_unpackhi_epi64(f2, zero));
  return _mm256_or_si256(_mm256_permute2x128_si256(t01, t2, 0x20),
                         _mm256_permute2x128_si256(t01, t2, 0x31));
}

QV_WIDE_INLINE __m256i Word(const Bits& b, int k) {
  return _mm256_set1_epi64x(static_cast<long long>(b.w[k]));
}

template <bool kWrap>
QV_WIDE Bits WideFlips(const Bits& own, const Bits& opponent, int at) {
  const FlipRays& rays = kWrap ? kRingFlipRays : kFlipRays;
  const __m256i own0 = Word(own, 0), own1 = Word(own, 1), own2 = Word(own, 2);
  const __m256i o0 = Word(opponent, 0), o1 = Word(opponent, 1), o2 = Word(opponent, 2);
  const __m256i rising = GroupFlips<kWrap>(rays.rising[at], own0, own1, own2, o0, o1, o2);
  // Turned round, word k of a set is word 2 - k with its bits turned round; the falling flips
  // come back the same way, their words put back in order by the permutation.
  const __m256i falling = GroupFlips<kWrap>(
      rays.falling[at], WordsTurnedRound(own2), WordsTurnedRound(own1), WordsTurnedRound(own0),
      WordsTurnedRound(o2), WordsTurnedRound(o1), WordsTurnedRound(o0));
  const __m256i turned = _mm256_permute4x64_epi64(WordsTurnedRound(falling), 0xc6);
  alignas(32) std::uint64_t words[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(words), _mm256_or_si256(rising, turned));
  return {{words[0], words[1], words[2]}};
}

// QV_ENGINE_WORDS set to anything but 0 keeps the one-word forms on any processor, so that they
// are tested end to end on machines that would take the vectors. Read once, as the choice is.
bool DetectWide() {
  const char* words = std::getenv("QV_ENGINE_WORDS");
  if (words != nullptr && words[0] != '\0' && std::strcmp(words, "0") != 0) return false;
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

const bool kWide = DetectWide();

#endif  // QV_ENGINE_WIDE

}  // namespace

Bits PlaneMovesNarrow(Bits own, Bits opponent, Bits empty, bool wrap_rule) {
  return wrap_rule ? NarrowMoves<true>(own, opponent, empty)
                   : NarrowMoves<false>(own, opponent, empty);
}

CaptureCounts PlaneCaptureCountsNarrow(Bits own, Bits opponent, Bits empty, bool wrap_rule) {
  return wrap_rule ? NarrowCaptureCounts<true>(own, opponent, empty)
                   : NarrowCaptureCounts<false>(own, opponent, empty);
}

CaptureCounts PlaneCaptureCounts(const Bits& own, const Bits& opponent, const Bits& empty,
                                 bool wrap_rule) {
#if QV_ENGINE_WIDE
  if (kWide) {
    return wrap_rule ? WideCaptureCounts<true>(own, opponent, empty)
                     : WideCaptureCounts<false>(own, opponent, empty);
  }
#endif
  return PlaneCaptureCountsNarrow(own, opponent, empty, wrap_rule);
}

Bits AllNeighboursNarrow(Bits set, bool wrap_rule) { return NarrowNeighbours(set, wrap_rule); }

Bits AllNeighbours(const Bits& set, bool wrap_rule) {
#if QV_ENGINE_WIDE
  if (kWide) return wrap_rule ? WideNeighbours<true>(set) : WideNeighbours<false>(set);
#endif
  return NarrowNeighbours(set, wrap_rule);
}

PlaneFeatures FeaturesNarrow(Bits own, Bits opponent, Bits empty, Bits marked, bool wrap_rule) {
  return {PlaneMovesNarrow(own, opponent, empty, wrap_rule), NarrowNeighbours(own, wrap_rule),
          NarrowNeighbours(empty, wrap_rule), NarrowNeighbours(marked, wrap_rule)};
}

PlaneFeatures Features(const Bits& own, const Bits& opponent, const Bits& empty, const Bits& marked,
                       bool wrap_rule) {
#if QV_ENGINE_WIDE
  if (kWide) {
    return wrap_rule ? WideFeatures<true>(own, opponent, empty, marked)
                     : WideFeatures<false>(own, opponent, empty, marked);
  }
#endif
  return FeaturesNarrow(own, opponent, empty, marked, wrap_rule);
}

Bits PlaneFlipsNarrow(const Bits& own, const Bits& opponent, int at, bool wrap_rule) {
  return NarrowFlips(own, opponent, at, wrap_rule);
}

Bits PlaneFlips(const Bits& own, const Bits& opponent, int at, bool wrap_rule) {
#if QV_ENGINE_WIDE
  if (kWide)
    return wrap_rule ? WideFlips<true>(own, opponent, at) : WideFlips<false>(own, opponent, at);
#endif
  return NarrowFlips(own, opponent, at, wrap_rule);
}

bool WideAvailable() {
#if QV_ENGINE_WIDE
  return kWide;
#else
  return false;
#endif
}

Bits PlaneMoves(const Bits& own, const Bits& opponent, const Bits& empty, bool wrap_rule) {
#if QV_ENGINE_WIDE
  if (kWide) {
    return wrap_rule ? WideMoves<true>(own, opponent, empty)
                     : WideMoves<false>(own, opponent, empty);
  }
#endif
  return PlaneMovesNarrow(own, opponent, empty, wrap_rule);
}

}  // namespace qv::engine
