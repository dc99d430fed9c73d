#include "engine/plane_moves.h"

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
QV_WIDE_INLINE Wide WideReach(Bits own, Bits opponent) {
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
QV_WIDE Bits WideMoves(Bits own, Bits opponent, Bits empty) {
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
QV_WIDE CaptureCounts WideCaptureCounts(Bits own, Bits opponent, Bits empty) {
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
QV_WIDE Bits WideNeighbours(Bits set) {
  const Walk<kWrap> walk(kCells);  // the steps beyond the grid are dropped with the fourth lane
  const Wide start = Broadcast(set);
  return LanesOr(And(Or(walk.Up(start), walk.Down(start)), walk.opponent));
}

template <bool kWrap>
QV_WIDE PlaneFeatures WideFeatures(Bits own, Bits opponent, Bits empty, Bits marked) {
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

bool DetectWide() {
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

CaptureCounts PlaneCaptureCounts(Bits own, Bits opponent, Bits empty, bool wrap_rule) {
#if QV_ENGINE_WIDE
  if (kWide) {
    return wrap_rule ? WideCaptureCounts<true>(own, opponent, empty)
                     : WideCaptureCounts<false>(own, opponent, empty);
  }
#endif
  return PlaneCaptureCountsNarrow(own, opponent, empty, wrap_rule);
}

Bits AllNeighboursNarrow(Bits set, bool wrap_rule) { return NarrowNeighbours(set, wrap_rule); }

Bits AllNeighbours(Bits set, bool wrap_rule) {
#if QV_ENGINE_WIDE
  if (kWide) return wrap_rule ? WideNeighbours<true>(set) : WideNeighbours<false>(set);
#endif
  return NarrowNeighbours(set, wrap_rule);
}

PlaneFeatures FeaturesNarrow(Bits own, Bits opponent, Bits empty, Bits marked, bool wrap_rule) {
  return {PlaneMovesNarrow(own, opponent, empty, wrap_rule), NarrowNeighbours(own, wrap_rule),
          NarrowNeighbours(empty, wrap_rule), NarrowNeighbours(marked, wrap_rule)};
}

PlaneFeatures Features(Bits own, Bits opponent, Bits empty, Bits marked, bool wrap_rule) {
#if QV_ENGINE_WIDE
  if (kWide) {
    return wrap_rule ? WideFeatures<true>(own, opponent, empty, marked)
                     : WideFeatures<false>(own, opponent, empty, marked);
  }
#endif
  return FeaturesNarrow(own, opponent, empty, marked, wrap_rule);
}

bool WideAvailable() {
#if QV_ENGINE_WIDE
  return kWide;
#else
  return false;
#endif
}

Bits PlaneMoves(Bits own, Bits opponent, Bits empty, bool wrap_rule) {
#if QV_ENGINE_WIDE
  if (kWide) {
    return wrap_rule ? WideMoves<true>(own, opponent, empty)
                     : WideMoves<false>(own, opponent, empty);
  }
#endif
  return PlaneMovesNarrow(own, opponent, empty, wrap_rule);
}

}  // namespace qv::engine
