#pragma once
// The game as the files hold it, and their text: QUORVINT.GAM, the whole game with its history,
// written and read by the game menu; and SAVEGAME.QRV, one number a line, the position the play
// bar's SAVE keeps. Pure functions of their text and of the game in memory: the screens open,
// write and redraw, and the remote protocol carries the same record as a game's state.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.h"
#include "board/layouts.h"
#include "game/game.h"

namespace qv {

inline constexpr const char* kSavedGameFile = "SAVEGAME.QRV";
inline constexpr const char* kGameHistoryFile = "QUORVINT.GAM";
// The first line of QUORVINT.GAM: the format and its version.
inline constexpr std::string_view kGameHistoryHeader = "QUORVINT.GAM 1";

// A whole game: what it was played with, where it started, its turns, and the position reached,
// which follows from the rest.
struct GameRecord {
  GameType game_type = GameType::kStandard;
  PlayerMode player_mode = PlayerMode::kPlayerVsComputer;
  SkillLevel skill_level = SkillLevel::kMostPieces;
  int wrap_rule = kFalse;
  std::string layout_name = "1";
  StartPosition start;
  bool player1_first = true;
  std::vector<CellRef> turns;  // kNoCell for a turn without a move
  int played = 0;              // the turns that lead to the position; the rest follow it
  bool in_progress = true;
  // The position after the first `played` turns, and the side to move in it.
  Board board;
  bool turn_flag = true;
};

// A file's text taken apart: the game, or the line (1-based; 0 for the file as a whole) at
// fault and what is wrong there.
struct GameFileReading {
  std::optional<GameRecord> game;
  int line = 0;
  std::string fault;
};

// Plays the turns of `record` again from its start position and keeps the board after `played`
// turns and the side to move then. False when a recorded move is not legal where it comes, with
// the index of that turn in `bad_turn`.
bool ReplayRecord(GameRecord& record, int* bad_turn);

// The game in memory as one record. Nothing when its history does not lead to the position in
// memory (the replay played the moves for another first mover, and the game went on from there).
std::optional<GameRecord> RecordOfGame(const Game& game);

// The record that keeps the game in memory so that it continues exactly: RecordOfGame, or, when
// the history no longer leads to the position, that position as the start with no turns.
GameRecord RecordToKeep(const Game& game);

// The game in memory replaced by `record`: the settings it was played with, the start position,
// the history, the position and the side to move. Nothing is drawn.
void ApplyGameRecord(const GameRecord& record, Game& game);

// QUORVINT.GAM's text for `record`, and back. The reader is strict: the first line must name the
// format and this version, every value must be in range, every move must be legal when the turns
// are played again from the start position, and nothing may follow the last line. A history
// whose turns are all played and fill it has no room for another, and loads as a finished game.
std::string FormatGameHistory(const GameRecord& record);
GameFileReading ParseGameHistory(std::string_view text);

// SAVEGAME.QRV's text: the game type, the player mode, the skill level, the side to move and
// every cell of the three levels (430 lines; a Standard game has zeros on levels 2 and 3), each
// a number as the game prints one. Read back, its position becomes the start of a game with no
// turns yet.
std::string FormatSavedGame(const Settings& settings, const Board& board, bool turn_flag);
GameFileReading ParseSavedGame(std::string_view text);

// The status line's word on a file LOAD refused, at most kRefusalColumns long: "LOAD refused -
// NAME line N: FAULT. Click either button.", or without its first word "LOAD " when that would
// not fit the row; a fault longer still is cut, so that the line and the way on always show.
inline constexpr std::size_t kRefusalColumns = 80;
std::string RefusalMessage(std::string_view name, const GameFileReading& reading);

}  // namespace qv
