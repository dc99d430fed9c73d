#include "setup/setup_editor.h"

#include <array>
#include <string>

#include "platform/files.h"
#include "platform/guards.h"
#include "screen/board_keys.h"
#include "screen/board_screen.h"
#include "screen/buttons.h"
#include "screen/line_entry.h"
#include "view/pointer_map.h"
#include "view/pointer_shapes.h"

namespace qv {
namespace {

constexpr int kFileNameLength = 8;

class Editor {
 public:
  explicit Editor(Game& game) : game_(game), p_(game.platform), s_(game.settings) {}

  void Run() {
    DrawScreen();
    for (;;) {
      p_.SetTextColor(15);
      p_.LocateText(s_.status_row + 2, 35);
      p_.PrintText("Level =");
      p_.PrintNumber(edit_level_);
      Platform::Point at = p_.PointerPosition();
      const CellRef cell = PointerToCell(s_.screen_mode, at.x, at.y, edit_level_);
      if (ClickCounted(p_, IsBoardKey) && kBar.Click(game_, *this) == Next::kLeave) return;
      ShowStatusHelp(game_, kBar);
      if (cell.x != 0) {
        UsePointerShape(p_, PointerShapeId::kBox);
        EditCell(cell);
      } else {
        UsePointerShape(p_, PointerShapeId::kCross);
      }
      // A key for the buttons clicks as they would: on a cell, on the bar.
      if (const int buttons = TakeBoardKey(game_); buttons != 0) {
        if (cell.x != 0) {
          EditCellByKey(cell, buttons);
        } else if (kBar.Click(game_, *this) == Next::kLeave) {
          return;
        }
      }
    }
  }

  static const std::array<Button<Editor>, 9> kButtons;
  static const ButtonBar<Editor> kBar;

 private:
  // Every redraw puts the edit level back to 1.
  void DrawScreen() {
    TicksDisabled ticks(p_);
    edit_level_ = 1;
    PointerHidden hidden(p_);
    p_.ClearTextWindow();
    kBar.Draw(game_);
  }

  Next NextLayout() {
    s_.layout_name = NextLayoutName(s_.layout_name);
    SetUpStart(game_);
    return Next::kPoll;
  }

  Next PreviousLayout() {
    s_.layout_name = PreviousLayoutName(s_.layout_name);
    SetUpStart(game_);
    return Next::kPoll;
  }

  Next NextLevel() {
    if (game_.game_type() != GameType::kStandard) edit_level_ = edit_level_ % 3 + 1;
    return Next::kPoll;
  }

  Next EraseLevel() {
    if (ConfirmBox(game_, "Do you want to ERASE the current board setup ?")) {
      for (int x = 1; x <= 15; ++x) {
        for (int y = 1; y <= 19; ++y) game_.board.Set({x, y, edit_level_}, kEmpty);
      }
      RepaintPieces(game_);
    }
    DrawScreen();
    return Next::kPoll;
  }

  Next Leave() {
    if (ConfirmBox(game_, "Save this board as the current start option ?")) {
      for (int level = 1; level <= kLevels; ++level) {
        for (Place c : OddFirstOrder()) {
          game_.start_position.Set({c.x, c.y, level}, game_.board.At(c.x, c.y, level));
        }
      }
    }
    return Next::kLeave;
  }

  // The typed name, or empty when the user gave none (Enter at once, or Escape), in which case
  // the screen has been redrawn.
  std::string AskFileName(const char* prompt) {
    p_.SetTextColor(15);
    p_.LocateText(s_.status_row + 1, 1);
    std::string name = LineEntry(p_, kFileNameLength, prompt);
    if (name.empty()) DrawScreen();
    return name;
  }

  // A name that would reach another directory is refused as a bad name before anything
  // happens, so neither the layout name nor any file changes.
  bool Refused(const std::string& name) {
    if (IsLocalFileName(name)) return false;
    p_.errors().Raise(kBadFileName);
    s_.error_flag = kFalse;
    DrawScreen();
    return true;
  }

  void ClearPromptLine() {
    p_.LocateText(s_.status_row + 1, 1);
    p_.PrintText(std::string(40, ' '));
  }

  Next Load() {
    std::string name = AskFileName("Enter filename to load : ");
    if (name.empty() || Refused(name)) return Next::kPoll;
    s_.layout_name = name + kSetupFileExtension;
    SetUpStart(game_);
    ClearPromptLine();
    s_.error_flag = kFalse;
    p_.Beep();
    return Next::kPoll;
  }

  Next Save() {
    std::string name = AskFileName("Enter filename to save to : ");
    if (name.empty() || Refused(name)) return Next::kPoll;
    const std::string file_name = name + kSetupFileExtension;
    SetupFileWrite result = WriteSetupFile(game_, file_name);
    if (result == SetupFileWrite::kNotOpened) {
      s_.error_flag = kFalse;
      DrawScreen();
      return Next::kPoll;
    }
    if (result == SetupFileWrite::kWritten) {
      s_.layout_name = file_name;
      ClearPromptLine();
      p_.LocateText(s_.status_row + 1, 1);
      p_.PrintText("File " + s_.layout_name + " saved OK.");
    }
    s_.error_flag = kFalse;
    p_.Beep();
    return Next::kPoll;
  }

  // The listing waits for its click with the pointer hidden and the clock stopped.
  Next List() {
    {
      TicksDisabled ticks(p_);
      PointerHidden hidden(p_);
      p_.ClearTextWindow();
      p_.SetTextColor(15);
      p_.ListFiles(std::string("*") + kSetupFileExtension);
      // When nothing matched, the error report has left the cursor on the status line.
      if (p_.CursorColumn() != 1) p_.PrintText("", true);
      p_.PrintText("Click mouse button to continue...");
      while (!ClickCounted(p_)) {
      }
    }
    DrawScreen();
    return Next::kPoll;
  }

  // Right button: player 1; left button: player 2; both, whichever went down first: empty.
  // Each button alone takes effect when it is let go, or as a deletion when the other one joins
  // it.
  void EditCell(CellRef cell) {
    if (p_.RightHeld()) {
      bool left = false;
      for (;;) {
        bool right = p_.RightHeld() != 0;
        left = p_.LeftHeld() != 0;
        if (!right || left) break;
      }
      if (left) return Delete(cell);
      game_.board.Set(cell, kPlayer1);
      RepaintPieces(game_);
    }
    if (p_.LeftHeld()) {
      bool right = false;
      for (;;) {
        bool left = p_.LeftHeld() != 0;
        right = p_.RightHeld() != 0;
        if (!left || right) break;
      }
      if (right) return Delete(cell);
      game_.board.Set(cell, kPlayer2);
      RepaintPieces(game_);
    }
  }

  // As the buttons do once let go: the right puts player 1's piece, the left player 2's, both
  // clear the cell.
  void EditCellByKey(CellRef cell, int buttons) {
    game_.board.Set(cell, buttons == 3 ? kEmpty : buttons == 2 ? kPlayer1 : kPlayer2);
    RepaintPieces(game_);
  }

  // Waits for both buttons to be let go: the one still held after its partner would otherwise
  // count as a click of its own and put a piece back on the cell just cleared.
  void Delete(CellRef cell) {
    game_.board.Set(cell, kEmpty);
    RepaintPieces(game_);
    for (;;) {
      bool right = p_.RightHeld() != 0;
      bool left = p_.LeftHeld() != 0;
      if (!right && !left) break;
    }
  }

  Game& game_;
  Platform& p_;
  Settings& s_;
  int edit_level_ = 1;
};

const std::array<Button<Editor>, 9> Editor::kButtons = {{
    {{1, true, 10,
      "U20 TA-160 U21 TA0 U20 BD20BR13 L8U10R8L8U10R8 BR5TA-160 U22 TA0 BL8 TA-20 U22 TA0 BR5 "
      "R10L5D20",
      "Select the next internal board layout option"},
     &Editor::NextLayout},
    {{2, true, 73,
      "U20R8D10L8 BR12BD10 U20R8D10L8R1F7D3 BR7R6L6U10R6L6U10R6 BR10BD20 H5U15D15F5E5U15",
      "Select the previous internal board layout option"},
     &Editor::PreviousLayout},
    {{3, true, 137, "U20D20R8 BR5 R10L10U20R10D20 BR5 U20R7D10L7R7D10BR5 U20R5F5D10G5L5",
      "Load a customised board layout from disk"},
     &Editor::Load},
    {{4, true, 201,
      "R8U10L8U10R8 BD20BR5 U20R10D10L10R10D10 BR10H5U15D15F5E5U15 BD20BR5 R8L8U10R8L8U10R8",
      "Save customised board layout to disk"},
     &Editor::Save},
    {{5, true, 265,
      "U20D20R5 BR5 R5L5U10R5L5U10R5 BD20BR10H5U15BR10D15G5 BR10 R5L5U10R5L5U10R5 BD20BR5 "
      "R5L5U20",
      "Select different level"},
     &Editor::NextLevel},
    {{6, true, 333, "U20R5F5D10G5L5 BR15 R8L8U10R8L8U10R8 BD20BR5 U20D20R10",
      "Delete all pieces on current level"},
     &Editor::EraseLevel},
    {{7, true, 393, "U20D20R10 BR5 R8L4U20L4R8 BD20BR5 R8U10L8U10R8 BD20BR10U20R4L8",
      "List board setup files on disk"},
     &Editor::List},
    {{8, true, 0, {}, {}}, nullptr},
    {{9, true, kQuitLabelX, kQuitLabel, "Return to main menu"}, &Editor::Leave},
}};

const ButtonBar<Editor> Editor::kBar{
    MenuId::kSetupMenu, "Left/Right button - Place piece  |  Both buttons - Delete piece",
    kButtons};

}  // namespace

bool IsLocalFileName(std::string_view name) {
  return name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos;
}

SetupFileWrite WriteSetupFile(Game& game, const std::string& file_name) {
  Settings& s = game.settings;
  s.error_flag = kFalse;
  TextOutput file(game.platform.errors());
  // As DOS did: an existing file of that name whatever the case of its letters is replaced, and
  // a new one gets the name in upper case.
  const std::string existing = FindNameIgnoringCase(file_name);
  file.Open(existing.empty() ? UpperCaseName(file_name) : existing);
  if (IsSet(s.error_flag) || !file.IsOpen()) {
    file.Close();
    return SetupFileWrite::kNotOpened;
  }
  // After the first failure the output drops the rest: the error has been shown once.
  file.Print(FormatSetupFile(game.board));
  file.Close();
  return IsSet(s.error_flag) ? SetupFileWrite::kFailed : SetupFileWrite::kWritten;
}

void SetupEditor(Game& game) { Editor(game).Run(); }

}  // namespace qv
