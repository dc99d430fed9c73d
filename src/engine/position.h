#pragma once

#include <array>
#include <cstdint>

#include "board/board.h"
#include "board/rules.h"
#include "engine/bits.h"
#include "engine/geometry.h"

namespace qv::engine {

// A move of the engine: a level (0..2) and a cell index (geometry.h), or a pass.
struct Move {
  std::uint16_t code = kPassCode;

  static constexpr std::uint16_t kPassCode = 0xffff;
  static constexpr Move At(int level, int index) {
    return Move{static_cast<std::uint16_t>(level * Bits::kSize + index)};
  }
  static constexpr Move Pass() { return Move{}; }
  constexpr bool IsPass() const { return code == kPassCode; }
  constexpr int Level() const { return code / Bits::kSize; }
  constexpr int Index() const { return code % Bits::kSize; }
  friend constexpr bool operator==(Move, Move) = default;
};

// The cell of the array board a move names (level 1..3); (0, 0, 0) for a pass.
CellRef ToCellRef(Move move);
// The move at a cell of the array board; a pass for anything that is no cell.
Move FromCellRef(const CellRef& cell);

// The most moves a side can have: every cell of three levels.
inline constexpr int kMaxMoves = 3 * kCellsPerLevel;

// The compact position: the pieces of each side on each level as bit sets, the side to move and
// the two settings that change what a move captures. Levels not in play keep whatever the array
// board held there, so a round trip gives the same board, but no move or count looks at them.
struct Position {
  std::array<std::array<Bits, kLevels>, 2> pieces{};  // [side][level]; side 0 is player 1
  int to_move = 0;                                    // 0: player 1, 1: player 2
  GameType game_type = GameType::kStandard;
  bool wrap_rule = false;
  int levels = 1;         // levels in play
  std::uint64_t key = 0;  // Zobrist key of the pieces and the side to move

  const Bits& Own(int level) const { return pieces[to_move][level]; }
  const Bits& Opponent(int level) const { return pieces[1 - to_move][level]; }
  Bits Empty(int level) const { return kCells & ~(pieces[0][level] | pieces[1][level]); }
  bool CrossLines() const { return game_type == GameType::kMultiLevel; }
  // Pieces of player 1 minus pieces of player 2 over the levels in play.
  int PieceBalance() const {
    int balance = 0;
    for (int level = 0; level < levels; ++level) {
      balance += pieces[0][level].Count() - pieces[1][level].Count();
    }
    return balance;
  }
  int EmptyCount() const {
    int empty = 0;
    for (int level = 0; level < levels; ++level) empty += Empty(level).Count();
    return empty;
  }

  friend bool operator==(const Position&, const Position&) = default;
};

Position FromBoard(const Board& board, GameType game_type, bool wrap_rule, bool player1_to_move);
Board ToBoard(const Position& position);
// The key of a position's pieces and side to move, worked out afresh.
std::uint64_t ComputeKey(const Position& position);

// The cells of a level where the side to move has a legal move.
Bits LegalMoves(const Position& position, int level);
// The same for either side (0: player 1), as if it were to move.
Bits LegalMovesOf(const Position& position, int level, int side);
// The legal moves of a level for a side that capture along the CrossLines alone; none where no
// CrossLine starts from the level.
Bits CrossLineMoves(const Position& position, int level, int side);
// True when the side to move has a legal move on some level in play.
bool HasLegalMove(const Position& position);

// What a move turns over: the pieces in the plane of its level and, along the CrossLines, on the
// middle level. Both are empty for an illegal move.
struct Flips {
  Bits plane;
  Bits middle;
  int Count() const { return plane.Count() + middle.Count(); }
};
Flips FlipsOf(const Position& position, Move move);

// The gain of a move as the array rules count it: 0 where it is not legal, otherwise the pieces
// captured plus the placed one.
int GainOf(const Position& position, Move move);

struct MoveGain {
  Move move;
  int gain = 0;
};
// The gain of every legal move of the side to move, level by level, each level in index order.
// Returns how many were written.
int CountAllGains(const Position& position, std::array<MoveGain, kMaxMoves>& out);

// Move paths of `depth` plies: a side without a legal move passes (one ply), and a position where
// neither side can move ends its path early. Pins the rules as a signature.
std::uint64_t Perft(Position& position, int depth);

// What Play changed, for Unplay to take back.
struct Undo {
  Move move;
  Flips flips;
  std::uint64_t key = 0;
};

// Plays a legal move of the side to move, or a pass, and gives the turn to the other side.
// Returns false and changes nothing for an illegal move.
bool Play(Position& position, Move move, Undo& undo);
// The same, leaving the key as it was but for the side to move, for a search that looks none of
// the positions that follow up; Unplay gives back the key as it was before.
bool PlayWithoutKey(Position& position, Move move, Undo& undo);
void Unplay(Position& position, const Undo& undo);

// The Zobrist keys: one per side, level and index, and one for player 2 to move.
struct ZobristKeys {
  std::array<std::array<std::array<std::uint64_t, Bits::kSize>, kLevels>, 2> piece{};
  std::uint64_t player2_to_move = 0;
};
const ZobristKeys& Zobrist();

}  // namespace qv::engine
