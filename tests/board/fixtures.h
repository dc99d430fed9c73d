#pragma once

#include <initializer_list>
#include <vector>

#include "board/board.h"

namespace qv::testing {

// One piece of a hand-built position.
struct Piece {
  int x;
  int y;
  int level;
  int value;
};

inline Board BoardWith(std::initializer_list<Piece> pieces) {
  Board board;
  for (const Piece& p : pieces) board.Set({p.x, p.y, p.level}, p.value);
  return board;
}

// Written out here rather than taken from the layout code, so that a fault there cannot hide one
// in the rules.
inline Board StandardLayout1() {
  return BoardWith({{7, 10, 1, 1}, {9, 10, 1, 1}, {8, 9, 1, 2}, {8, 11, 1, 2}});
}

inline Board ThreeLevelLayout() {
  Board board;
  for (int level = 1; level <= 3; ++level) {
    for (const Piece& p :
         {Piece{7, 8, 0, 1}, Piece{9, 8, 0, 1}, Piece{8, 7, 0, 2}, Piece{8, 9, 0, 2}}) {
      board.Set({p.x, p.y, level}, p.value);
    }
  }
  return board;
}

// Every element of the array whose value differs between the two boards, margin included.
inline std::vector<CellRef> Differences(const Board& a, const Board& b) {
  std::vector<CellRef> changed;
  for (int level = 1; level <= 3; ++level) {
    for (int y = Board::kMinY; y <= Board::kMaxY; ++y) {
      for (int x = Board::kMinX; x <= Board::kMaxX; ++x) {
        if (a.At(x, y, level) != b.At(x, y, level)) changed.push_back({x, y, level});
      }
    }
  }
  return changed;
}

}  // namespace qv::testing
