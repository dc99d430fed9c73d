#include "board/choosers.h"

#include <cmath>

namespace qv {

namespace {

// One try of the random chooser: 1 + floor(span * r).
int RandomCoordinate(int span, double r) { return 1 + static_cast<int>(std::floor(span * r)); }

CellRef FirstLegal(const GainTable& gains) {
  for (int level = 1; level <= kLevels; ++level) {
    for (const Place& p : EvenFirstOrder()) {
      if (gains.At(p.x, p.y, level) > 0) return {p.x, p.y, level};
    }
  }
  return {};
}

}  // namespace

CellRef ChooseMostPieces(const GainTable& gains) {
  CellRef best;
  int best_gain = 0;
  for (int level = 1; level <= kLevels; ++level) {
    for (const Place& p : EvenFirstOrder()) {
      const int gain = gains.At(p.x, p.y, level);
      if (gain > best_gain) {
        best_gain = gain;
        best = {p.x, p.y, level};
      }
    }
  }
  return best;
}

CellRef ChooseRandomMove(const GainTable& gains, const RandomSource& random) {
  // The tries never reach column 15, y 15..19 or level 3; the ordered search below still finds
  // those moves.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const int x = RandomCoordinate(14, random());
    const int y = RandomCoordinate(14, random());
    const int level = RandomCoordinate(2, random());
    if (gains.At(x, y, level) > 0) return {x, y, level};
  }
  return FirstLegal(gains);
}

int PositionClass(int x, int y, int level, GameType game_type) {
  int row;
  if (y == 1 || y == 19) {
    row = 1;
  } else if ((y == 2 || y == 18) && (x == 1 || x == 15)) {
    row = 2;
  } else if (x == 1 || x == 15) {
    row = 3;
  } else if (x == 3 || x == 13) {
    row = 4;
  } else if (y == 2 || y == 18) {
    row = 5;
  } else if (x >= 3 && x <= 13 && y >= 4 && y <= 16) {
    row = 6;
  } else {
    row = 7;
  }
  if (level != 2) return row;
  // Moves on the middle level of the Multi level interactive game cannot capture across levels,
  // so they come after every move on the outer levels.
  if (game_type == GameType::kMultiLevel) return row + 3;
  return row == 7 ? 9 : row;
}

CellRef ChoosePositionalMove(const GainTable& gains, GameType game_type,
                             const RandomSource& random) {
  CellRef best;
  int best_class = 0;  // 0: nothing taken yet
  int best_gain = 0;
  for (int level = 1; level <= kLevels; ++level) {
    for (const Place& p : EvenFirstOrder()) {
      const int gain = gains.At(p.x, p.y, level);
      if (gain == 0) continue;
      const int c = PositionClass(p.x, p.y, level, game_type);
      bool take = best_class == 0 || c < best_class;
      if (c == best_class) {
        // The draw happens only on a full tie, so the sequence of draws depends on the table.
        take = gain > best_gain || (gain == best_gain && random() < 0.1);
      }
      if (take) {
        best = {p.x, p.y, level};
        best_class = c;
        best_gain = gain;
      }
    }
  }
  return best;
}

}  // namespace qv
