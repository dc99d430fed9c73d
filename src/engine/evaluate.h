#pragma once

#include <array>

#include "engine/position.h"

namespace qv::engine {

// Scores at or beyond this are decided games: kWinScore plus the final piece margin.
inline constexpr int kWinScore = 1 << 20;

// The score of a finished game for the side to move: a win beats any margin, then the margin of
// pieces over all levels in play counts.
int FinalScore(const Position& position);

// The static judgement of a position for the side to move, in tenths of a piece.
//
// - Position classes: a cell that ends all three lines through it (the top and bottom cells of
//   the even columns and the four corners, without the wrap rule) can never be turned over; a cell
//   that ends two or one of them is hard to take. Under the wrap rule no cell ends its column.
// - The cells next to an empty unflippable cell are a liability: they hand it to the opponent.
// - Mobility: legal moves of each side. Frontier: pieces next to an empty cell, which give the
//   opponent moves.
// - Pieces count little until the end, which the search solves exactly.
class Evaluator {
 public:
  Evaluator(GameType game_type, bool wrap_rule);

  int operator()(const Position& position) const;
  // The same judgement where only its place against the window (alpha, beta) matters: a value at
  // or below alpha may come back as any bound between the judgement and alpha, one at or above
  // beta as any bound between beta and the judgement, which often spares counting a side's moves.
  int Bounded(const Position& position, int alpha, int beta) const;

  // How much a move's cell is worth by its class alone, for ordering moves.
  int CellWeight(int index) const { return cell_weight_[index]; }

 private:
  std::array<Bits, 4> ends_;  // the cells that end 0..3 of their three lines
  Bits unflippable_;          // ends_[3]
  std::array<int, Bits::kSize> cell_weight_{};
  bool wrap_rule_;

  struct Parts {
    int static_terms = 0;  // classes, risk, frontier and pieces
    int mine = 0;          // the legal moves of the side to move
    int most_theirs = 0;   // at least as many as the opponent's legal moves
  };
  Parts PartsOf(const Position& position) const;
  int Theirs(const Position& position) const;
};

}  // namespace qv::engine
