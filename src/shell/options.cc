#include "shell/options.h"

#include <string>

#include "game/settings_file.h"
#include "platform/conversions.h"
#include "platform/files.h"
#include "screen/board_screen.h"
#include "screen/buttons.h"
#include "screen/line_entry.h"

namespace qv {
namespace {

constexpr int kEmptyCellColour = 7;
const char* const kSavedText = "Default color vaulues saved OK.";

void DrawOptionsLabels(Game& game) {
  Platform& p = game.platform;
  const std::string y = game.LabelBase();
  const std::string colour =
      "U20R7L7D20R7 BR5 U20R7D20L7 BR10 U20D20R7 BR5"
      "U20R7D20L7 BR10 U20R8D10L8R1F7D3";
  p.RunDrawString("C14 BM8," + y + colour);
  p.RunDrawString("BM72," + y + colour);
  p.RunDrawString("BM136," + y + colour);
  p.RunDrawString("BM200," + y + "R8U10L8U10R8 BD20BR5 U20R10D10L10R10D10 BR10" +
                  "H5U15D15F5E5U15 BD20BR5 R8L8U10R8L8U10R8");
  p.RunDrawString("BM267," + y + "U20L4R8 BD20BR5 R8L4U20L4R8 BD20BR5" +
                  "U20F5E5D20 BR5 R8L8U10R8L8U10R8");
  p.RunDrawString("BM329," + y + "U20D20E5F5U20D20 BR5 U20R8D10L8R1F7D3 BR5" +
                  "U20R10D10L10R10D10 BR5 U20R6D10L6");
  DrawQuitLabel(game);
}

// Buttons 7 and 8 stay undrawn: the cleared text window has already taken away the main
// menu's buttons there.
void PartialRedraw(Game& game) {
  Platform& p = game.platform;
  const Settings& s = game.settings;
  p.DisableTicks();
  for (int n : {1, 2, 3, 4, 5, 6, 9, 10}) DrawButton(game, n);
  p.HidePointer();
  DrawOptionsLabels(game);
  p.EnableTicks();
  p.SetTextColour(14);
  p.LocateText(s.status_row + 1, 20);
  // "ON " keeps its blank to cover the F of an "OFF" printed before it.
  p.PrintText(std::string("WRAP RULE option : ") + (s.wrap_rule ? "ON " : "OFF"));
  p.SetTextColour(15);
  p.LocateText(s.status_row + 2, 20);
  p.PrintText("Time limit for player's move in seconds :");
  if (s.time_limit != 0) {
    p.PrintNumber(s.time_limit);
    p.PrintText(std::string(10, ' '));  // covers the rest of " No limit."
  } else {
    p.PrintText(" No limit.");
  }
  p.ShowPointer();
  p.ShowPointer();
}

void FullRedraw(Game& game) {
  game.platform.HidePointer();
  game.platform.ClearTextWindow();
  PartialRedraw(game);
}

// The confirmation of a save stands to the right of the wrap rule line, where the redraw that
// follows leaves it whole (from column 1 the wrap rule line would cover most of it); the rows
// below the two option lines lie under the buttons. The next click takes it away again.
constexpr int kSavedColumn = 45;

void ShowSaved(Game& game) {
  Platform& p = game.platform;
  p.SetTextColour(14);
  p.LocateText(game.settings.status_row + 1, kSavedColumn);
  p.PrintText(kSavedText);
}

void EraseSaved(Game& game) {
  Platform& p = game.platform;
  p.LocateText(game.settings.status_row + 1, kSavedColumn);
  p.PrintText(std::string(std::string_view(kSavedText).size(), ' '));
}

}  // namespace

int NextPlayerColour(int colour, int other_colour, int grid_colour) {
  do {
    ++colour;
    // Below 1 only a damaged defaults file can put it; it rejoins the cycle at 1.
    if (colour > 14 || colour < 1) colour = 1;
  } while (colour == kEmptyCellColour || colour == other_colour || colour == grid_colour);
  return colour;
}

int NextGridColour(int colour, int player1_colour, int player2_colour) {
  do {
    ++colour;
    if (colour > 15 || colour < 0) colour = 0;
  } while (colour == kEmptyCellColour || colour == player1_colour || colour == player2_colour);
  return colour;
}

std::optional<int> TimeLimitFromEntry(std::string_view entry) {
  const double value = TextToNumber(entry);
  // The limit is a 16-bit number. Four characters cannot go beyond it, but a longer text must
  // not be converted out of range either: like a negative entry it leaves the limit unchanged.
  if (!(value >= -0.5 && value < 32767.5)) return std::nullopt;
  return static_cast<int>(RoundHalfEven(value));
}

bool SaveColourDefaults(Game& game) {
  Settings& s = game.settings;
  s.error_flag = kFalse;
  {
    BinaryFile file(game.platform.errors());
    file.Open(kColourFile);
    // A failed open has been reported already; the writes then write nothing.
    if (file.IsOpen()) {
      file.WriteWord(1, static_cast<std::int16_t>(s.player1_color));
      file.WriteWord(3, static_cast<std::int16_t>(s.player2_color));
      file.WriteWord(5, static_cast<std::int16_t>(s.grid_color));
      file.Close();
    }
  }
  game.platform.Beep();
  bool saved = s.error_flag == kFalse;
  s.error_flag = kFalse;
  return saved;
}

void OptionsMenu(Game& game) {
  Platform& p = game.platform;
  Settings& s = game.settings;
  for (;;) {
    FullRedraw(game);
    bool saved_shown = false;
    bool full = false;
    while (!full) {
      do {
        ShowStatusHelp(game, MenuId::kOptionsMenu);
      } while (!ClickCounted(p));
      if (saved_shown) {
        EraseSaved(game);
        saved_shown = false;
      }
      switch (ButtonHit(game)) {
        case 1:
          s.player1_color = NextPlayerColour(s.player1_color, s.player2_color, s.grid_color);
          RepaintPieces(game);
          full = true;
          break;
        case 2:
          s.player2_color = NextPlayerColour(s.player2_color, s.player1_color, s.grid_color);
          RepaintPieces(game);
          full = true;
          break;
        case 3:
          s.grid_color = NextGridColour(s.grid_color, s.player1_color, s.player2_color);
          RedrawGrid(game);
          RepaintPieces(game);
          break;
        case 4:
          if (SaveColourDefaults(game)) {
            ShowSaved(game);
            saved_shown = true;
          }
          break;
        case 5: {
          // The prompt starts on the line below the status line, where the help line leaves
          // the text cursor; placed there outright, since erasing the save confirmation moves it.
          p.LocateText(s.status_row + 1, 1);
          std::string entry = LineEntry(p, 4, "Enter move time limit in seconds. 0=No limit : ");
          if (std::optional<int> limit = TimeLimitFromEntry(entry)) s.time_limit = *limit;
          full = true;
          break;
        }
        case 6:
          s.wrap_rule = s.wrap_rule ? kFalse : kTrue;
          break;
        case 9:
          return;
        default:  // 7 and 8 are not drawn here; the clock's help has already run
          break;
      }
      if (!full) PartialRedraw(game);
    }
  }
}

}  // namespace qv
