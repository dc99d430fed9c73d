#pragma once
// Random boards over all three levels for the property tests: each cell of the even-first order
// is empty with a share of fifths drawn from [fewest_empty_fifths, 4], and otherwise either
// player's alike. Crowded boards make long lines and full rings under the wrap rule; sparse ones
// leave most cells open.

#include <random>

#include "board/board.h"

namespace qv {

inline Board RandomFilling(std::mt19937& rng, int fewest_empty_fifths) {
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  const double empty = std::uniform_int_distribution<int>(fewest_empty_fifths, 4)(rng) * 0.2;
  Board board;
  for (int level = 1; level <= 3; ++level) {
    for (const Place& p : EvenFirstOrder()) {
      const double r = uniform(rng);
      board.Set({p.x, p.y, level}, r < empty ? 0 : (r < empty + (1 - empty) / 2 ? 1 : 2));
    }
  }
  return board;
}

}  // namespace qv
