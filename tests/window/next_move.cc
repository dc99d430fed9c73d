// The human side of the real-window game: reads the positions the game saved (SAVEGAME.QRV) and
// answers with a move for player 1, checking on the way that the game kept to the rules.
//
//   next_move NOW.QRV                      the move to make: "x y", or "none"
//   next_move NOW.QRV BEFORE.QRV X Y       also checks that NOW follows from BEFORE by player 1
//                                          playing (X, Y) and the computer answering with a
//                                          legal move (or none)
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "board/board.h"
#include "board/rules.h"

namespace {

struct Saved {
  qv::Board board;
  int game_type = 1;
  bool player1_to_move = true;
};

std::optional<Saved> Read(const char* path) {
  std::ifstream in(path);
  int values[430];
  for (int& v : values) {
    if (!(in >> v)) return std::nullopt;
  }
  Saved s;
  s.game_type = values[0];
  s.player1_to_move = values[3] != 0;
  int i = 4;
  for (int level = 1; level <= 3; ++level) {
    for (const qv::Place& p : qv::EvenFirstOrder()) s.board.Set({p.x, p.y, level}, values[i++]);
  }
  return s;
}

qv::RuleInputs Rules(const Saved& s, bool player1) {
  return {player1, false, static_cast<qv::GameType>(s.game_type)};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 5) {
    std::cerr << "usage: next_move NOW.QRV [BEFORE.QRV X Y]\n";
    return 2;
  }
  std::optional<Saved> now = Read(argv[1]);
  if (!now) {
    std::cerr << argv[1] << ": not a saved game\n";
    return 2;
  }
  if (argc == 5) {
    std::optional<Saved> before = Read(argv[2]);
    if (!before) return 2;
    qv::Board after = before->board;
    if (!qv::MakeMove(after, {std::stoi(argv[3]), std::stoi(argv[4]), 1}, Rules(*before, true))
             .made) {
      std::cerr << "the move was not legal\n";
      return 1;
    }
    bool follows = after == now->board;  // the computer had no move
    for (const qv::Place& p : qv::EvenFirstOrder()) {
      qv::Board reply = after;
      if (qv::MakeMove(reply, {p.x, p.y, 1}, Rules(*before, false)).made && reply == now->board) {
        follows = true;
      }
    }
    if (!follows) {
      std::cerr << "the saved position does not follow from the move and a legal reply\n";
      return 1;
    }
  }
  // The move with the most gain, first found: a fair opponent for a test.
  int best = 0, best_x = 0, best_y = 0;
  for (const qv::Place& p : qv::EvenFirstOrder()) {
    int gain = qv::CountGains(now->board, p.x, p.y, Rules(*now, true))[1];
    if (gain > best) best = gain, best_x = p.x, best_y = p.y;
  }
  if (best == 0) {
    std::cout << "none\n";
  } else {
    std::cout << best_x << " " << best_y << "\n";
  }
  return 0;
}
