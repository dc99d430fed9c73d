#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "platform/files.h"
#include "platform/guards.h"
#include "play/game_files.h"
#include "play/game_stats.h"
#include "play/history.h"
#include "play/play.h"
#include "play/remote_play.h"
#include "screen/buttons.h"

namespace qv {
namespace {

// The game menu: start, continue or replay the game in memory.
class GameMenuScreen {
 public:
  explicit GameMenuScreen(Game& game) : game_(game), p_(game.platform), s_(game.settings) {}

  void Run() {
    for (;;) {
      Draw();
      Next next = Next::kPoll;
      while (next == Next::kPoll) {
        do {
          ShowHelpOrNotice();
        } while (!ClickCounted(p_));
        next = Bar().Click(game_, *this);
      }
      if (next == Next::kLeave) return;
    }
  }

 private:
  // Buttons 7 and 8 stay empty; with a broker to play across, 7 joins a remote game.
  void Draw() {
    PointerHidden hidden(p_);
    p_.ClearTextWindow();
    TicksDisabled ticks(p_);
    Bar().Draw(game_);
  }

  // What LOAD and SAVE did stands on the status line while the pointer stays on the button it
  // was on then; once it leaves, the help line follows the pointer again.
  void ShowHelpOrNotice() {
    const int under = ButtonHit(game_);
    if (notice_.empty() || under != notice_button_) {
      notice_.clear();
      ShowStatusHelpLine(game_, Bar().Help(under));
      return;
    }
    std::string line = notice_;
    line.resize(80, ' ');
    p_.SetTextColor(15);
    p_.LocateText(s_.status_row, 1);
    p_.PrintText(line);
  }

  void Notify(std::string text) {
    notice_ = std::move(text);
    notice_button_ = ButtonHit(game_);
  }

  const ButtonBar<GameMenuScreen>& Bar() const {
    return game_.remote.broker_url.empty() ? kBar : kRemoteBar;
  }

  Next Start() {
    if (IsSet(s_.game_in_progress) &&
        !ConfirmBox(game_, "Game in progress. Start a new game anyway ?")) {
      return Next::kRedraw;
    }
    s_.game_in_progress = kFalse;
    ResetBoard(game_);
    // Across a broker this side hosts the new game: a game linked before is left.
    if (RemotePlayOn(game_)) {
      EndRemoteGame(game_);
      if (!HostRemoteGame(game_)) return Next::kRedraw;
    }
    PlayGame(game_);
    return Next::kRedraw;
  }

  // Joins a game that another program hosts, under the code the player types.
  Next Join() {
    if (IsSet(s_.game_in_progress) &&
        !ConfirmBox(game_, "Game in progress. Join another game anyway ?")) {
      return Next::kRedraw;
    }
    EndRemoteGame(game_);
    AskAndJoinRemoteGame(game_);
    return Next::kRedraw;
  }

  // Nothing at all without a game in progress.
  Next Continue() {
    if (!IsSet(s_.game_in_progress)) return Next::kPoll;
    PlayGame(game_);
    return Next::kRedraw;
  }

  Next Again() {
    ReplayGame(game_);
    return Next::kRedraw;
  }

  // The whole game to QUORVINT.GAM. A failure has been reported and is not called a save.
  Next Save() {
    SaveGameHistory(game_);
    if (!IsSet(s_.error_flag))
      Notify(std::string("Saved the whole game to ") + kGameHistoryFile + ".");
    return Next::kPoll;
  }

  // The newer of QUORVINT.GAM (the whole game) and SAVEGAME.QRV (a position, the start of a new
  // game), by when each was written; QUORVINT.GAM when neither is newer.
  Next Load() {
    const std::string history_name = FindNameIgnoringCase(kGameHistoryFile);
    const std::string saved_name = FindNameIgnoringCase(kSavedGameFile);
    if (history_name.empty() && saved_name.empty()) {
      Notify("No saved game.");
      return Next::kPoll;
    }
    bool whole_game = !history_name.empty();
    if (whole_game && !saved_name.empty()) {
      whole_game =
          ModificationTime(saved_name).value_or(0) <= ModificationTime(history_name).value_or(0);
    }
    const std::string& name = whole_game ? history_name : saved_name;
    if (IsSet(s_.game_in_progress) &&
        !ConfirmBox(game_, "Game in progress. Load the saved game anyway ?")) {
      return Next::kRedraw;
    }
    EndRemoteGame(game_);
    // Enough for the file to be seen as too long; a read error has been reported.
    std::optional<std::string> text = ReadTextFile(name, 64 * 1024, p_.errors());
    if (!text) return Next::kRedraw;
    GameFileReading reading = whole_game ? ParseGameHistory(*text) : ParseSavedGame(*text);
    if (!reading.game) {
      Refuse(name, reading);
      return Next::kRedraw;
    }
    if (!whole_game) {
      // SAVEGAME.QRV holds neither of these; the game goes on with the current ones.
      reading.game->wrap_rule = s_.wrap_rule;
      reading.game->layout_name = s_.layout_name;
    }
    RestoreGame(game_, *reading.game);
    const std::size_t turns = reading.game->turns.size();
    Notify("Loaded " + name + ", " +
           (whole_game ? std::to_string(turns) + (turns == 1 ? " turn." : " turns.")
                       : std::string("the position only.")));
    return Next::kRedraw;
  }

  // Says on the status line which file was refused and why, and waits for a click; nothing else
  // has changed.
  void Refuse(const std::string& name, const GameFileReading& reading) {
    std::string message = RefusalMessage(name, reading);
    // Blanks to the end of the row, over whatever the status line held.
    message.resize(kRefusalColumns, ' ');
    p_.Beep();
    {
      PointerHidden hidden(p_);
      p_.SetTextColor(12);
      p_.LocateText(s_.status_row, 1);
      p_.PrintText(message);
    }
    while (!ClickCounted(p_)) {
    }
  }

  Next Stats() {
    ShowStats(game_);
    return Next::kPoll;
  }

  Next Leave() { return Next::kLeave; }

  static const std::array<Button<GameMenuScreen>, 7> kButtons;
  static const ButtonBar<GameMenuScreen> kBar;
  static const std::array<Button<GameMenuScreen>, 8> kRemoteButtons;
  static const ButtonBar<GameMenuScreen> kRemoteBar;

  Game& game_;
  Platform& p_;
  Settings& s_;
  std::string notice_;     // empty: the help line
  int notice_button_ = 0;  // the button under the pointer when the notice was given
};

const std::array<Button<GameMenuScreen>, 7> GameMenuScreen::kButtons = {{
    {{1, true, 8,
      "R5U10L5U10R5 BD20BR8 U20L4R8 BD20BR3U20R7D10L7R7D10 BR5 U20R8D10L8R1F7D3 BR7 U20L4R8",
      "Start a new game"},
     &GameMenuScreen::Start},
    {{2, true, 73, "R10L10U20R10 BD20BR5 R10L10U20R10D20 BR5U20 TA-160 U21 TA0 U20 BR5 R10L5D20",
      "Continue game in progress"},
     &GameMenuScreen::Continue},
    {{3, true, 137, "U20D20R8 BR5 R10L10U20R10D20 BR5 U20R7D10L7R7D10BR5 U20R5F5D10G5L5",
      "Load a temporarily saved game"},
     &GameMenuScreen::Load},
    {{4, true, 199,
      "U20R7D10L7R7D10 BR5 U20R6 BD10 D10L6 BU10BR3 R3 BD10BR5U20R7D10L7R7D10 BR5 R6L3U20L3R6 "
      "BD20BR5 U20 TA-160 U21 TA0 U20",
      "Replay the current game in memory"},
     &GameMenuScreen::Again},
    {{5, true, 265,
      "R8U10L8U10R8 BD20BR5 U20R10D10L10R10D10 BR10H5U15D15F5E5U15 BD20BR5 R8L8U10R8L8U10R8",
      "Save the entire game history"},
     &GameMenuScreen::Save},
    {{6, true, 331,
      "R5U10L5U10R5 BD20BR8 U20L4R8 BD20BR3 U20R7D10L7R7D10 BR8 U20L4R8 BD20BR3 R5U10L5U10R5",
      "Show the games played, won, lost and drawn"},
     &GameMenuScreen::Stats},
    {{9, true, kQuitLabelX, kQuitLabel, "Return to main menu"}, &GameMenuScreen::Leave},
}};

const ButtonBar<GameMenuScreen> GameMenuScreen::kBar{MenuId::kGameMenu, kMenuHelp, kButtons};

// The bar with JOIN before QUIT, drawn in the stroke style of the others.
const std::array<Button<GameMenuScreen>, 8> GameMenuScreen::kRemoteButtons = [] {
  std::array<Button<GameMenuScreen>, 8> buttons{};
  std::copy(kButtons.begin(), kButtons.end() - 1, buttons.begin());
  buttons[6] = {
      {7, true, 395,
       "BU5D5R8U20 BD20BR5 R10L10U20R10D20 BR5 R6L3U20L3R6 BD20BR5 U20 TA-160 U21 TA0 U20",
       "Join a game that a player on another machine hosts"},
      &GameMenuScreen::Join};
  buttons[7] = kButtons.back();
  return buttons;
}();

const ButtonBar<GameMenuScreen> GameMenuScreen::kRemoteBar{MenuId::kGameMenu, kMenuHelp,
                                                           kRemoteButtons};

}  // namespace

void GameMenu(Game& game) { GameMenuScreen(game).Run(); }

}  // namespace qv
