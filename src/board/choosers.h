#pragma once

#include <functional>

#include "board/board.h"
#include "board/rules.h"

namespace qv {

// A uniform random number in [0, 1). The caller starts a fresh sequence before each choice (the
// game reseeds from the time of day), so a test can pass a seeded one.
using RandomSource = std::function<double()>;

// The move choosers of the computer player. Each reads only the gain table of the side to move
// and returns its move, or (0, 0, 0) when the table holds no legal move.

// The largest gain; among equal gains the first met, level 1 before 2 before 3, each level in
// EvenFirstOrder.
CellRef ChooseMostPieces(const GainTable& gains);

// Up to 1000 random tries over x 1..14, y 1..14, level 1..2 (three draws each, in that order),
// then the first legal move in the order of ChooseMostPieces.
CellRef ChooseRandomMove(const GainTable& gains, const RandomSource& random);

// Where a move's cell lies, 1 (best) to 10: the edges first, the ring next to the edges last, and
// on level 2 of a Multi level interactive game every class 3 worse than on the outer levels.
int PositionClass(int x, int y, int level, GameType game_type);

// The best PositionClass, then the larger gain; a later move of the same class and gain replaces
// the one taken with probability 0.1.
CellRef ChoosePositionalMove(const GainTable& gains, GameType game_type,
                             const RandomSource& random);

}  // namespace qv
