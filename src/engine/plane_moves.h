#ifndef QV_ENGINE_PLANE_MOVES_H_
#define QV_ENGINE_PLANE_MOVES_H_

#include "engine/bits.h"

namespace qv::engine {

// The empty cells of a level from which a run of `opponent` pieces in one of the six plane
// directions ends on an `own` piece: the level's legal moves without the CrossLines. Every set
// holds cells alone.
Bits PlaneMoves(Bits own, Bits opponent, Bits empty, bool wrap_rule);
// The cells next to any place of `set`, round the columns under the wrap rule.
Bits AllNeighbours(Bits set, bool wrap_rule);

// What the judgement of a level asks of its cells, worked out together.
struct PlaneFeatures {
  Bits moves;        // PlaneMoves(own, opponent, empty)
  Bits near_own;     // AllNeighbours(own)
  Bits near_empty;   // AllNeighbours(empty)
  Bits near_marked;  // AllNeighbours(marked)
};
PlaneFeatures Features(Bits own, Bits opponent, Bits empty, Bits marked, bool wrap_rule);

// All work four directions at a time in 256-bit vectors where the processor has them
// (WideAvailable), and otherwise one word at a time, as the Narrow forms always do: the test that
// the two agree needs both.
Bits PlaneMovesNarrow(Bits own, Bits opponent, Bits empty, bool wrap_rule);
Bits AllNeighboursNarrow(Bits set, bool wrap_rule);
PlaneFeatures FeaturesNarrow(Bits own, Bits opponent, Bits empty, Bits marked, bool wrap_rule);
bool WideAvailable();

}  // namespace qv::engine

#endif  // QV_ENGINE_PLANE_MOVES_H_
