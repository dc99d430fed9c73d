#include "engine/evaluate.h"

#include "engine/plane_moves.h"

namespace qv::engine {

namespace {

// Weights in points; a decided game is worth far more than any sum of them.
constexpr int kEndsWeight[4] = {0, 8, 30, 120};
constexpr int kRiskWeight = 40;
constexpr int kFrontierWeight = 6;
constexpr int kMobilityWeight = 20;
constexpr int kPieceWeight = 2;

int Balance(Bits own, Bits opponent, Bits mask) {
  return (own & mask).Count() - (opponent & mask).Count();
}

}  // namespace

int FinalScore(const Position& position) {
  const int margin = position.to_move == 0 ? position.PieceBalance() : -position.PieceBalance();
  if (margin > 0) return kWinScore + margin;
  if (margin < 0) return -kWinScore + margin;
  return 0;
}

Evaluator::Evaluator(GameType, bool wrap_rule) : wrap_rule_(wrap_rule) {
  // The three lines through a cell run up-down, upper left to lower right and upper right to
  // lower left; a cell ends a line when its neighbour on one side is off the grid.
  constexpr int kAxes[3][2] = {{0, 1}, {2, 4}, {3, 5}};
  Bits cells = kCells;
  while (cells.Any()) {
    const int i = cells.PopFirst();
    int ends = 0;
    for (const auto& axis : kAxes) {
      const bool open = Neighbours(Bits::Of(i), axis[0], wrap_rule).Any() &&
                        Neighbours(Bits::Of(i), axis[1], wrap_rule).Any();
      if (!open) ++ends;
    }
    ends_[ends].Add(i);
    cell_weight_[i] = kEndsWeight[ends];
  }
  unflippable_ = ends_[3];
  const Bits risky = AllNeighbours(unflippable_, wrap_rule) & ~unflippable_;
  Bits r = risky;
  while (r.Any()) cell_weight_[r.PopFirst()] -= kRiskWeight;
}

// The parts are worked out inside each judgement, so that they count with the popcount
// instruction where the judgement does and come back in registers, not through memory.
QV_ENGINE_INLINE Evaluator::Parts Evaluator::PartsOf(const Position& position) const {
  const int me = position.to_move;
  const int them = 1 - me;
  Parts parts;
  for (int level = 0; level < position.levels; ++level) {
    const Bits& own = position.pieces[me][level];
    const Bits& opponent = position.pieces[them][level];
    const Bits empty = position.Empty(level);
    // With no open corner their neighbours are no cells, and the risk counts nothing.
    const PlaneFeatures f = Features(own, opponent, empty, empty & unflippable_, wrap_rule_);
    int& score = parts.static_terms;
    for (int e = 1; e <= 3; ++e) score += kEndsWeight[e] * Balance(own, opponent, ends_[e]);
    score -= kFrontierWeight * Balance(own, opponent, f.near_empty);
    score -= kRiskWeight * Balance(own, opponent, f.near_marked);
    score += kPieceWeight * (own.Count() - opponent.Count());
    const bool crosses = position.CrossLines() && level != 1;
    parts.mine += (crosses ? f.moves | CrossLineMoves(position, level, me) : f.moves).Count();
    // The opponent's moves are empty cells next to the side's own pieces, or, along the
    // CrossLines, any empty cell of an outer level.
    parts.most_theirs += crosses ? empty.Count() : (f.near_own & empty).Count();
  }
  return parts;
}

QV_ENGINE_INLINE int Evaluator::Theirs(const Position& position) const {
  const int them = 1 - position.to_move;
  int theirs = 0;
  for (int level = 0; level < position.levels; ++level) {
    const Bits moves = PlaneMoves(position.pieces[them][level], position.pieces[1 - them][level],
                                  position.Empty(level), wrap_rule_);
    theirs += (moves | CrossLineMoves(position, level, them)).Count();
  }
  return theirs;
}

QV_ENGINE_HOT int Evaluator::operator()(const Position& position) const {
  const Parts parts = PartsOf(position);
  const int theirs = Theirs(position);
  if (parts.mine + theirs == 0) return FinalScore(position);
  return parts.static_terms + kMobilityWeight * (parts.mine - theirs);
}

QV_ENGINE_HOT int Evaluator::Bounded(const Position& position, int alpha, int beta) const {
  const Parts parts = PartsOf(position);
  const int base = parts.static_terms + kMobilityWeight * parts.mine;
  if (parts.mine > 0) {
    // The game goes on, and the opponent's moves only lower the judgement.
    if (base <= alpha) return base;
    const int least = base - kMobilityWeight * parts.most_theirs;
    if (least >= beta) return least;
  }
  const int theirs = Theirs(position);
  if (parts.mine + theirs == 0) return FinalScore(position);
  return base - kMobilityWeight * theirs;
}

}  // namespace qv::engine
