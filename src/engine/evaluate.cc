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

QV_ENGINE_HOT int Evaluator::StaticTerms(const Position& position) const {
  const int me = position.to_move;
  const int them = 1 - me;
  int score = 0;
  for (int level = 0; level < position.levels; ++level) {
    const Bits own = position.pieces[me][level];
    const Bits opponent = position.pieces[them][level];
    const Bits empty = position.Empty(level);
    for (int e = 1; e <= 3; ++e) score += kEndsWeight[e] * Balance(own, opponent, ends_[e]);
    score -= kFrontierWeight * Balance(own, opponent, AllNeighbours(empty, wrap_rule_));
    const Bits open_corners = empty & unflippable_;
    if (open_corners.Any()) {
      score -= kRiskWeight * Balance(own, opponent, AllNeighbours(open_corners, wrap_rule_));
    }
    score += kPieceWeight * (own.Count() - opponent.Count());
  }
  return score;
}

QV_ENGINE_HOT int Evaluator::operator()(const Position& position) const {
  const int me = position.to_move;
  int mobility = 0;
  int any_moves = 0;
  for (int level = 0; level < position.levels; ++level) {
    const int mine = LegalMovesOf(position, level, me).Count();
    const int theirs = LegalMovesOf(position, level, 1 - me).Count();
    mobility += mine - theirs;
    any_moves += mine + theirs;
  }
  if (any_moves == 0) return FinalScore(position);
  return StaticTerms(position) + kMobilityWeight * mobility;
}

QV_ENGINE_HOT int Evaluator::Bounded(const Position& position, int alpha, int beta) const {
  const int me = position.to_move;
  int mine = 0;
  for (int level = 0; level < position.levels; ++level) {
    mine += LegalMovesOf(position, level, me).Count();
  }
  const int base = StaticTerms(position) + kMobilityWeight * mine;
  if (mine > 0) {
    // The game goes on, and the opponent's moves only lower the judgement.
    if (base <= alpha) return base;
    // They are empty cells next to the side's own pieces, or, along the CrossLines, any empty
    // cell of an outer level.
    int most = 0;
    for (int level = 0; level < position.levels; ++level) {
      const Bits empty = position.Empty(level);
      most += position.CrossLines() && level != 1
                  ? empty.Count()
                  : (AllNeighbours(position.pieces[me][level], wrap_rule_) & empty).Count();
    }
    const int least = base - kMobilityWeight * most;
    if (least >= beta) return least;
  }
  int theirs = 0;
  for (int level = 0; level < position.levels; ++level) {
    theirs += LegalMovesOf(position, level, 1 - me).Count();
  }
  if (mine + theirs == 0) return FinalScore(position);
  return base - kMobilityWeight * theirs;
}

}  // namespace qv::engine
