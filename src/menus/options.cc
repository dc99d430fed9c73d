#include "menus/options.h"

#include <array>
#include <string>

#include "game/settings_file.h"
#include "platform/conversions.h"
#include "platform/files.h"
#include "platform/guards.h"
#include "play/aids.h"
#include "screen/board_screen.h"
#include "screen/buttons.h"
#include "screen/line_entry.h"

namespace qv {
namespace {

constexpr int kEmptyCellColor = 7;
const char* const kSavedText = "Default color vaulues saved OK.";

// The confirmation of a save stands to the right of the wrap rule line, where the redraw that
// follows leaves it whole (from column 1 the wrap rule line would cover most of it); the rows
// below the two option lines lie under the buttons. The next click takes it away again.
constexpr int kSavedColumn = 45;

void ShowSaved(Game& game) {
  Platform& p = game.platform;
  p.SetTextColor(14);
  p.LocateText(game.settings.status_row + 1, kSavedColumn);
  p.PrintText(kSavedText);
}

void EraseSaved(Game& game) {
  Platform& p = game.platform;
  p.LocateText(game.settings.status_row + 1, kSavedColumn);
  p.PrintText(std::string(std::string_view(kSavedText).size(), ' '));
}

// The options menu: the colors and their defaults, the time limit and the wrap rule.
class OptionsScreen {
 public:
  explicit OptionsScreen(Game& game) : game_(game), p_(game.platform), s_(game.settings) {}

  void Run() {
    for (;;) {
      Draw(true);
      saved_shown_ = false;
      for (;;) {
        do {
          ShowStatusHelp(game_, kBar);
        } while (!ClickCounted(p_));
        if (saved_shown_) {
          EraseSaved(game_);
          saved_shown_ = false;
        }
        const Next next = kBar.Click(game_, *this);
        if (next == Next::kLeave) return;
        if (next == Next::kRedraw) break;
        Draw(false);
      }
    }
  }

 private:
  // Button 8 stays undrawn: the cleared text window has already taken away the main menu's
  // button there. Without `clear` the bar and the option lines are drawn over what the text
  // window holds.
  void Draw(bool clear) {
    PointerHidden hidden(p_);
    if (clear) {
      p_.ClearTextWindow();
      aids_line_shown_ = false;
    }
    {
      TicksDisabled ticks(p_);
      kBar.Draw(game_);
    }
    p_.SetTextColor(14);
    p_.LocateText(s_.status_row + 1, 20);
    // "ON " keeps its blank to cover the F of an "OFF" printed before it.
    p_.PrintText(std::string("WRAP RULE option : ") + (IsSet(s_.wrap_rule) ? "ON " : "OFF"));
    p_.SetTextColor(15);
    p_.LocateText(s_.status_row + 2, 20);
    p_.PrintText("Time limit for player's move in seconds :");
    if (s_.time_limit != 0) {
      p_.PrintNumber(s_.time_limit);
      p_.PrintText(std::string(10, ' '));  // covers the rest of " No limit."
    } else {
      p_.PrintText(" No limit.");
    }
    // The aids' line stands left of the wrap rule's only while they are on, so that with them
    // off the menu's lines are the original's.
    if (game_.aids.on || aids_line_shown_) {
      p_.SetTextColor(14);
      p_.LocateText(s_.status_row + 1, 1);
      p_.PrintText(game_.aids.on ? "AIDS option : ON" : std::string(16, ' '));
      aids_line_shown_ = game_.aids.on;
    }
  }

  Next NextPlayer1Color() {
    s_.player1_color = NextPlayerColor(s_.player1_color, s_.player2_color, s_.grid_color);
    RepaintPieces(game_);
    return Next::kRedraw;
  }

  Next NextPlayer2Color() {
    s_.player2_color = NextPlayerColor(s_.player2_color, s_.player1_color, s_.grid_color);
    RepaintPieces(game_);
    return Next::kRedraw;
  }

  Next NextGrid() {
    s_.grid_color = NextGridColor(s_.grid_color, s_.player1_color, s_.player2_color);
    RedrawGrid(game_);
    RepaintPieces(game_);
    return Next::kPoll;
  }

  Next SaveDefaults() {
    if (SaveColorDefaults(game_)) {
      ShowSaved(game_);
      saved_shown_ = true;
    }
    return Next::kPoll;
  }

  Next EnterTimeLimit() {
    // The prompt starts on the line below the status line, where the help line leaves the text
    // cursor; placed there outright, since erasing the save confirmation moves it.
    p_.LocateText(s_.status_row + 1, 1);
    std::string entry = LineEntry(p_, 4, "Enter move time limit in seconds. 0=No limit : ");
    if (std::optional<int> limit = TimeLimitFromEntry(entry)) s_.time_limit = *limit;
    return Next::kRedraw;
  }

  Next ToggleWrapRule() {
    s_.wrap_rule = Toggled(s_.wrap_rule);
    return Next::kPoll;
  }

  // Kept at once in QUORVINT.AID, so that the next run starts with the aids as they were left.
  Next ToggleAids() {
    game_.aids.on = !game_.aids.on;
    SaveAidsSwitch(game_);
    return Next::kPoll;
  }

  Next Leave() { return Next::kLeave; }

  static const std::array<Button<OptionsScreen>, 8> kButtons;
  static const ButtonBar<OptionsScreen> kBar;

  Game& game_;
  Platform& p_;
  Settings& s_;
  bool saved_shown_ = false;
  bool aids_line_shown_ = false;
};

// The three color buttons share one label.
constexpr std::string_view kColorLabel =
    "U20R7L7D20R7 BR5 U20R7D20L7 BR10 U20D20R7 BR5U20R7D20L7 BR10 U20R8D10L8R1F7D3";

const std::array<Button<OptionsScreen>, 8> OptionsScreen::kButtons = {{
    {{1, true, 8, kColorLabel, "Changes player 1's color"}, &OptionsScreen::NextPlayer1Color},
    {{2, true, 72, kColorLabel, "Changes player 2's color"}, &OptionsScreen::NextPlayer2Color},
    {{3, true, 136, kColorLabel, "Change the playing board grid color"}, &OptionsScreen::NextGrid},
    {{4, true, 200,
      "R8U10L8U10R8 BD20BR5 U20R10D10L10R10D10 BR10H5U15D15F5E5U15 BD20BR5 R8L8U10R8L8U10R8",
      "Save the current colors as defaults on startup"},
     &OptionsScreen::SaveDefaults},
    {{5, true, 267, "U20L4R8 BD20BR5 R8L4U20L4R8 BD20BR5U20F5E5D20 BR5 R8L8U10R8L8U10R8",
      "Enter time limit for player's move"},
     &OptionsScreen::EnterTimeLimit},
    {{6, true, 329, "U20D20E5F5U20D20 BR5 U20R8D10L8R1F7D3 BR5U20R10D10L10R10D10 BR5 U20R6D10L6",
      "Toggles the WRAP RULE option"},
     &OptionsScreen::ToggleWrapRule},
    {{7, true, 392,
      "U16E4F4D16BU10L8 BD10BR13 R8L4U20L4R8 BD20BR5 U20R5F3D14G3L5 BR13 R8U10L8U10R8",
      "Toggles the playing aids"},
     &OptionsScreen::ToggleAids},
    {{9, true, kQuitLabelX, kQuitLabel, "Return to main menu"}, &OptionsScreen::Leave},
}};

const ButtonBar<OptionsScreen> OptionsScreen::kBar{MenuId::kOptionsMenu, kMenuHelp, kButtons};

}  // namespace

int NextPlayerColor(int color, int other_color, int grid_color) {
  do {
    ++color;
    // Below 1 only a damaged defaults file can put it; it rejoins the cycle at 1.
    if (color > 14 || color < 1) color = 1;
  } while (color == kEmptyCellColor || color == other_color || color == grid_color);
  return color;
}

int NextGridColor(int color, int player1_color, int player2_color) {
  do {
    ++color;
    if (color > 15 || color < 0) color = 0;
  } while (color == kEmptyCellColor || color == player1_color || color == player2_color);
  return color;
}

std::optional<int> TimeLimitFromEntry(std::string_view entry) {
  const double value = TextToNumber(entry);
  // The limit is a 16-bit number. Four characters go beyond it only with an exponent ("4e4",
  // "1e5"); what rounds past 32767 (32767.5 included) is never converted out of range: like a
  // negative entry it leaves the limit unchanged.
  if (!(value >= -0.5 && value < 32767.5)) return std::nullopt;
  return static_cast<int>(RoundHalfEven(value));
}

bool SaveColorDefaults(Game& game) {
  Settings& s = game.settings;
  s.error_flag = kFalse;
  {
    RandomAccessFile file(game.platform.errors());
    file.Open(kColorFile);
    // A failed open has been reported already; the writes then write nothing.
    if (file.IsOpen()) {
      file.WriteWord(1, static_cast<std::int16_t>(s.player1_color));
      file.WriteWord(3, static_cast<std::int16_t>(s.player2_color));
      file.WriteWord(5, static_cast<std::int16_t>(s.grid_color));
      file.Close();
    }
  }
  game.platform.Beep();
  bool saved = !IsSet(s.error_flag);
  s.error_flag = kFalse;
  return saved;
}

void OptionsMenu(Game& game) { OptionsScreen(game).Run(); }

}  // namespace qv
