#pragma once
// The program-wide state of one run: the settings, the board and the move history, owned by one
// object that start-up creates, so that a test builds a fresh game in one line.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "board/board.h"
#include "board/layouts.h"
#include "board/rules.h"
#include "platform/platform.h"
#include "view/board_view.h"

namespace qv {

// Flags are 0 for false and -1 for true, as the settings record stores them.
inline constexpr int kTrue = -1;
inline constexpr int kFalse = 0;

// The settings and flags that every screen reads and changes.
struct Settings {
  int screen_mode = 12;  // 12: 640x480, 9: 640x350
  int status_row = 50;   // text row of the status line
  int game_type = 1;     // 1 Standard, 2 Multi level interactive, 3 "3 Level"
  int player_mode = 1;   // 1 player/computer, 2 and 3 two players, 4 demo
  int skill_level = 1;   // 1 most pieces, 2 random move, 3 intelligent, 4 deep thought
  int first_mover = kFalse;
  int time_limit = 0;  // seconds for a human move, 0 = none
  std::string layout_name = "1";
  int wrap_rule = kFalse;
  int player1_color = 10;
  int player2_color = 12;
  int grid_color = 0;
  int game_in_progress = kFalse;
  int tournament_conditions = kTrue;
  int error_flag = kFalse;
  std::int16_t tick_count = 0;  // wraps from 32767 to -32768
};

// One entry per completed turn; a turn without a move records a cell that is none.
struct MoveHistory {
  static constexpr int kCapacity = 3001;
  std::array<CellRef, kCapacity> moves{};
  int index = 0;
  int count = 0;
};

struct Game {
  explicit Game(Platform& p) : platform(p) {}

  Platform& platform;
  Settings settings;
  Board board;
  StartPosition start_position;
  bool turn_flag = false;  // set: player 1 to move; clear at start-up (demo mode: player 2 first)
  MoveHistory history;
  // Set once start-up has read the settings record: until then the settings hold defaults, and
  // closing the window must not write them over the user's file.
  bool settings_read = false;
  // The help window, installed by start-up (the button bar opens it from the clock button).
  std::function<void()> open_help;

  GameType game_type() const { return static_cast<GameType>(settings.game_type); }
  BoardLook Look() const {
    return {settings.screen_mode, game_type(), settings.grid_color, settings.player1_color,
            settings.player2_color};
  }
  RuleInputs Rules() const { return {turn_flag, settings.wrap_rule != 0, game_type()}; }
};

}  // namespace qv
