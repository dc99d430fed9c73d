#pragma once
// Games and saved positions built move by move from the rules, for the tests of the game files
// and of the screens that save, load and take back turns.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/layouts.h"
#include "board/rules.h"
#include "game/game.h"
#include "game/game_record.h"

namespace qv {

// A game of `moves` turns from internal layout 1, each the first legal move in the even-first
// order on the first level where one is legal, with a pass as the third turn.
inline GameRecord PlayedGame(GameType type, int wrap_rule, int moves, int played) {
  GameRecord r;
  r.game_type = type;
  r.player_mode = PlayerMode::kTwoPlayerLocal;
  r.skill_level = SkillLevel::kIntelligent;
  r.wrap_rule = wrap_rule;
  std::string name = "1";
  PlaceInternalLayout(name, type, r.start);
  r.layout_name = name;
  r.player1_first = false;
  Board board;
  ResetBoardToStart(r.start, type, board);
  bool flag = r.player1_first;
  for (int i = 0; i < moves; ++i) {
    CellRef move = kNoCell;
    const RuleInputs rules{flag, IsSet(wrap_rule), type};
    for (const Place& place : EvenFirstOrder()) {
      const Gains gains = CountGains(board, place.x, place.y, rules);
      for (int level = 1; level <= kLevels && move == kNoCell && i != 2; ++level) {
        if (gains[level] > 0) move = {place.x, place.y, level};
      }
      if (move != kNoCell) break;
    }
    if (move != kNoCell) MakeMove(board, move, rules);
    r.turns.push_back(move);
    flag = !flag;
  }
  r.played = played;
  int bad_turn = 0;
  EXPECT_TRUE(ReplayRecord(r, &bad_turn));
  return r;
}

// A game of `turns` turns: the six of PlayedGame, then turns without a move, as thousands of
// GIVEs make them; `played` of them lead to the position.
inline GameRecord LongGame(int turns, int played, bool in_progress = true) {
  GameRecord r = PlayedGame(GameType::kStandard, kFalse, 6, 6);
  r.turns.resize(static_cast<std::size_t>(turns), kNoCell);
  r.played = played;
  r.in_progress = in_progress;
  int bad_turn = 0;
  EXPECT_TRUE(ReplayRecord(r, &bad_turn));
  return r;
}

// SAVEGAME.QRV as the play bar writes it: its position, the side to move and three settings.
inline std::string SavedGameText(const std::vector<int>& head, const Board& board) {
  std::string text;
  auto line = [&text](int n) { text += (n < 0 ? "" : " ") + std::to_string(n) + " \r\n"; };
  for (int n : head) line(n);
  for (int level = 1; level <= kLevels; ++level) {
    for (const Place& place : EvenFirstOrder()) line(board.At(place.x, place.y, level));
  }
  return text;
}

}  // namespace qv
