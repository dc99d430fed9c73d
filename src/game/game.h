#pragma once
// The program-wide state of one run: the settings, the board and the move history, owned by one
// object that start-up creates, so that a test builds a fresh game in one line.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "board/board.h"
#include "board/layouts.h"
#include "board/rules.h"
#include "platform/platform.h"
#include "view/board_view.h"

namespace qv {

// Flags are 0 for false and -1 for true, as the settings record stores them; they are read and
// written through the helpers below.
inline constexpr int kTrue = -1;
inline constexpr int kFalse = 0;
constexpr bool IsSet(int flag) { return flag != 0; }
constexpr int AsFlag(bool set) { return set ? kTrue : kFalse; }
constexpr int Toggled(int flag) { return IsSet(flag) ? kFalse : kTrue; }

enum class PlayerMode : std::int16_t {
  kPlayerVsComputer = 1,
  kTwoPlayerLocal = 2,
  kTwoPlayerRemote = 3,  // plays exactly as kTwoPlayerLocal
  kDemo = 4,
};
enum class SkillLevel : std::int16_t {
  kMostPieces = 1,
  kRandomMove = 2,
  kIntelligent = 3,
  kDeepThought = 4,  // as kIntelligent, but for a search when strong_ms is set
};
// How many values each setting steps through.
inline constexpr int kGameTypes = 3;
inline constexpr int kPlayerModes = 4;
inline constexpr int kSkillLevels = 4;

// The settings and flags that every screen reads and changes.
struct Settings {
  int screen_mode = 12;  // 12: 640x480, 9: 640x350
  int status_row = 50;   // text row of the status line
  GameType game_type = GameType::kStandard;
  PlayerMode player_mode = PlayerMode::kPlayerVsComputer;
  SkillLevel skill_level = SkillLevel::kMostPieces;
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
  // The side that made the first turn of this game, kept from its start: the first mover
  // setting may be changed while the game is suspended, and taking moves back or saving the
  // game must still rebuild it as it was played.
  bool player1_first = true;
};

// Remote play as the command line sets it up. Without a broker address "2 Player remote" plays
// on one mouse, as it always did.
struct RemoteSettings {
  std::string broker_url;  // mqtt://host[:port] or mqtts://...; empty: no remote play
  std::string ca_file;     // the certificate authority of an mqtts broker; empty: the system's
  std::string code;        // the code a host uses instead of a new one, in normal form
  std::string join;        // the code to join at start-up, in normal form
};

// The playing aids (play/aids.h): off unless QUORVINT.AID or --aids turns them on. Never in the
// settings record, whose 24 bytes stay the original's.
struct Aids {
  bool on = false;
  CellRef last_move = kNoCell;  // marked on the board until the next move
  bool outlined = false;        // the legal moves are outlined on the board
  // A change of the game in progress was confirmed once; not asked again in this game.
  bool change_confirmed = false;
  bool saved_shown = false;  // SAVE's message stands below the status line
};

// The game across a broker while there is one (play/remote_play.h).
class RemoteLink;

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
  // Milliseconds a move that "Deep thought" may search, from the command line; 0: it plays as
  // "Inteligent", as it always did. Never stored in a file.
  int strong_ms = 0;
  RemoteSettings remote;
  Aids aids;
  std::shared_ptr<RemoteLink> remote_link;

  GameType game_type() const { return settings.game_type; }
  BoardLook Look() const {
    return {settings.screen_mode, game_type(), settings.grid_color, settings.player1_color,
            settings.player2_color};
  }
  RuleInputs Rules() const { return {turn_flag, IsSet(settings.wrap_rule), game_type()}; }
};

}  // namespace qv
