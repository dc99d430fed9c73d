#pragma once
// A whole game of remote play planned from the rules, the script of each side (or of both on one
// mouse) for the headless runner, and the files a side starts from. Also the browser tests' (by
// tests/web/remote_plan).

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/layouts.h"
#include "board/rules.h"
#include "game/game.h"
#include "game/settings_file.h"

namespace qv::testing {

namespace fs = std::filesystem;

constexpr const char* kCode = "QV-7K2M-XR9P-4TQA";
constexpr const char* kSetupName = "SHORT.QBS";
// The turns left to play from the start position the test picks.
constexpr int kTurnsToPlay = 9;

// A game played by the first legal move in the even-first order, on the lowest level where one
// is legal, from a position near the end of such a game from layout 1: player 1 (the host) to
// move, a few turns, then both forfeit.
struct PlannedGame {
  GameType type = GameType::kStandard;
  Board start;
  std::vector<CellRef> turns;  // kNoCell: a forfeit; the last two are the forfeits that end it
};

inline CellRef FirstLegal(const Board& board, const RuleInputs& rules) {
  for (const Place& place : EvenFirstOrder()) {
    const Gains gains = CountGains(board, place.x, place.y, rules);
    for (int level = 1; level <= LevelsInPlay(rules.game_type); ++level) {
      if (gains[level] > 0) return {place.x, place.y, level};
    }
  }
  return kNoCell;
}

// The turns of the game from `board` with player 1 to move, to both forfeits in a row.
inline std::vector<CellRef> PlayOut(Board board, GameType type) {
  std::vector<CellRef> turns;
  bool flag = true;
  int forfeits = 0;
  while (forfeits < 2) {
    const RuleInputs rules{flag, false, type};
    const CellRef move = FirstLegal(board, rules);
    if (move == kNoCell) {
      ++forfeits;
    } else {
      forfeits = 0;
      MakeMove(board, move, rules);
    }
    turns.push_back(move);
    flag = !flag;
  }
  return turns;
}

inline PlannedGame PlanGame(GameType type) {
  StartPosition start;
  std::string name = "1";
  PlaceInternalLayout(name, type, start);
  Board board;
  ResetBoardToStart(start, type, board);
  const std::vector<CellRef> all = PlayOut(board, type);
  // Played on until about kTurnsToPlay turns are left, stopping where player 1 is to move.
  int skip = std::max(0, static_cast<int>(all.size()) - 2 - kTurnsToPlay);
  skip -= skip % 2;
  bool flag = true;
  for (int i = 0; i < skip; ++i) {
    if (all[i] != kNoCell) MakeMove(board, all[i], {flag, false, type});
    flag = !flag;
  }
  PlannedGame game;
  game.type = type;
  game.start = board;
  game.turns = PlayOut(board, type);
  return game;
}

inline std::string Button(const CellRef& move) {
  return move.level == 1 ? "left" : move.level == 2 ? "right" : "both";
}

// Which side makes turn `t`: the host (player 1) the even ones.
inline bool HostTurn(std::size_t t) { return t % 2 == 0; }

// The turn before which both sides save the position with the play bar's SAVE: the last real
// move that follows a real move of the other side.
inline std::size_t SaveTurn(const PlannedGame& game) {
  std::size_t save = 1;
  for (std::size_t t = 1; t < game.turns.size(); ++t) {
    if (game.turns[t] != kNoCell && game.turns[t - 1] != kNoCell) save = t;
  }
  return save;
}

enum class Role { kHost, kGuest, kLocal };

// The script of one side (or of both, on one mouse). Each remote click waits for its turn with
// `await`; the end waits out the forfeits and the game over, then the game menu's SAVE.
inline std::string ScriptFor(const PlannedGame& game, Role role, const std::string& broker,
                             std::size_t from_turn = 0) {
  std::string s = "args x";
  if (role == Role::kHost) s += " --remote=" + broker + " --code=" + kCode;
  if (role == Role::kGuest) s += " --remote=" + broker + " --join=" + kCode;
  s += "\nwait 300\n";
  if (role != Role::kGuest) s += "click button 6\nwait 200\nclick button 1\nwait 200\n";
  const std::size_t save = SaveTurn(game);
  for (std::size_t t = from_turn; t < game.turns.size(); ++t) {
    const CellRef& move = game.turns[t];
    const bool mine = role == Role::kLocal || HostTurn(t) == (role == Role::kHost);
    if (move == kNoCell) {
      if (role == Role::kLocal) s += "wait 2500\n";  // the forfeit's message
      continue;
    }
    if (mine) {
      s += "await\nwait 300\n";
      if (t == save) s += "click button 8\nwait 200\n";
      s += "click cell " + std::to_string(move.x) + " " + std::to_string(move.y) + " " +
           Button(move) + "\n";
      // The side that waits for the other's move at the save turn saves then.
      if (role != Role::kLocal && t + 1 == save) s += "wait 300\nclick button 8\n";
      s += "dump turn" + std::to_string(t) + ".txt\n";
    }
  }
  s += "await\nwait 9000\nclick 300 240\nwait 500\nclick button 5\nwait 500\ndump end.txt\n";
  return s;
}

// The settings of a game of `type` in "2 Player remote" from the setup file, and the file.
inline void WriteFixture(const fs::path& dir, const PlannedGame& game) {
  fs::create_directories(dir);
  Settings s;
  s.game_type = game.type;
  s.player_mode = PlayerMode::kTwoPlayerRemote;
  s.layout_name = kSetupName;
  const SettingsRecord record = MakeSettingsRecord(s);
  std::ofstream(dir / "QUORVINT.TMP", std::ios::binary)
      .write(reinterpret_cast<const char*>(record.data()), record.size());
  std::ofstream(dir / kSetupName, std::ios::binary) << FormatSetupFile(game.start);
}

}  // namespace qv::testing
