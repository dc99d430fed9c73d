#pragma once

#include <array>

#include "board/board.h"
#include "engine/bits.h"

namespace qv::engine {

// The places of a level as bit indices. In the sheared coordinates (x, b) with b = (x + y - 1) / 2
// every step of the grid is a fixed change of (x, b): up (0, -1), down (0, +1), upper left
// (-1, -1), upper right (+1, 0), lower right (+1, +1), lower left (-1, 0). The index 11 x + b
// turns those into fixed index changes and leaves two unused indices between the columns, so a
// step off the end of a column, and even two steps beyond the grid, lands on an index that is no
// cell instead of on another column's cell. The cells occupy indices 12..181.
constexpr int IndexOf(int x, int y) { return 11 * x + (x + y - 1) / 2; }

// The index changes of the six directions of the plane, in the order of the rules (up, down,
// upper left, upper right, lower right, lower left).
inline constexpr std::array<int, 6> kSteps = {-1, 1, -12, 11, 12, -11};
inline constexpr int kUp = 0;
inline constexpr int kDown = 1;

// The CrossLine offsets as index changes, in the order of the rules: (0, 0), (0, +2), (0, -2),
// (+1, +1), (-1, -1), (+1, -1), (-1, +1).
inline constexpr std::array<int, 7> kCrossSteps = {0, 1, -1, 12, -12, 11, -11};

namespace geometry_detail {

template <typename Keep>
constexpr Bits CellsWhere(Keep keep) {
  Bits b;
  for (int x = 1; x <= 15; ++x) {
    for (int y = 1; y <= 19; ++y) {
      if (IsCell(x, y) && keep(x, y)) b.Add(IndexOf(x, y));
    }
  }
  return b;
}

constexpr int TopY(int x) { return x % 2 == 0 ? 1 : 2; }
constexpr int BottomY(int x) { return x % 2 == 0 ? 19 : 18; }

}  // namespace geometry_detail

// The 142 cells of a level.
inline constexpr Bits kCells = geometry_detail::CellsWhere([](int, int) { return true; });
// The first and the last cell of every column; the columns of ten cells (even x) among them.
inline constexpr Bits kColumnTops =
    geometry_detail::CellsWhere([](int x, int y) { return y == geometry_detail::TopY(x); });
inline constexpr Bits kColumnBottoms =
    geometry_detail::CellsWhere([](int x, int y) { return y == geometry_detail::BottomY(x); });
inline constexpr Bits kEvenColumns =
    geometry_detail::CellsWhere([](int x, int) { return x % 2 == 0; });

// Every place of `set` moved one step in a plane direction; the up and down steps go round the
// column under the wrap rule. Only cells come out.
inline Bits Neighbours(Bits set, int direction, bool wrap_rule) {
  if (!wrap_rule || direction > kDown) return Shift(set, kSteps[direction]) & kCells;
  // A column of ten cells closes its ring over nine steps, one of nine over eight.
  if (direction == kDown) {
    const Bits ends = set & kColumnBottoms;
    return (Shl(set ^ ends, 1) & kCells) | Shr(ends & kEvenColumns, 9) |
           Shr(ends & ~kEvenColumns, 8);
  }
  const Bits ends = set & kColumnTops;
  return (Shr(set ^ ends, 1) & kCells) | Shl(ends & kEvenColumns, 9) | Shl(ends & ~kEvenColumns, 8);
}

// The direction that leads back: up and down, upper left and lower right, upper right and lower
// left.
inline constexpr std::array<int, 6> kOpposite = {1, 0, 4, 5, 2, 3};

// A shift by a step known when compiling.
template <int kStep>
inline Bits StepBy(Bits set) {
  if constexpr (kStep > 0) {
    return Shl(set, kStep);
  } else {
    return Shr(set, -kStep);
  }
}

// Every cell of `set` moved one step in a plane direction, the wrap rule known when compiling.
// Places beyond the grid land on indices that are no cells.
template <int kDirection, bool kWrap>
inline Bits Towards(Bits set) {
  if constexpr (kWrap && kDirection <= kDown) {
    return Neighbours(set, kDirection, true);
  } else {
    return StepBy<kSteps[kDirection]>(set);
  }
}

// The next index of a walk in each plane direction under the wrap rule: the plain step, except at
// the two ends of a column, where the vertical walks go round.
struct RingSteps {
  std::array<std::array<short, Bits::kSize>, 2> next{};  // [up, down][index]
};
inline constexpr RingSteps kRing = [] {
  RingSteps r;
  for (int i = 0; i < Bits::kSize; ++i) {
    r.next[kUp][i] = static_cast<short>(i - 1);
    r.next[kDown][i] = static_cast<short>(i + 1);
  }
  for (int x = 1; x <= 15; ++x) {
    const int top = IndexOf(x, geometry_detail::TopY(x));
    const int bottom = IndexOf(x, geometry_detail::BottomY(x));
    r.next[kUp][top] = static_cast<short>(bottom);
    r.next[kDown][bottom] = static_cast<short>(top);
  }
  return r;
}();

// The place of every index; (0, 0) where the index is no cell.
inline constexpr std::array<Place, Bits::kSize> kPlaces = [] {
  std::array<Place, Bits::kSize> places{};
  for (int x = 1; x <= 15; ++x) {
    for (int y = 1; y <= 19; ++y) {
      if (IsCell(x, y)) places[IndexOf(x, y)] = Place{x, y};
    }
  }
  return places;
}();

}  // namespace qv::engine
