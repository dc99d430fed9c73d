#include "setup/setup_editor.h"

#include <string>

#include "platform/files.h"
#include "screen/board_screen.h"
#include "screen/buttons.h"
#include "screen/line_entry.h"
#include "view/pointer_map.h"
#include "view/pointer_shapes.h"

namespace qv {
namespace {

constexpr int kFileNameLength = 8;

void DrawEditorLabels(Game& game) {
  Platform& p = game.platform;
  const std::string y = game.LabelBase();
  p.RunDrawString("C14 BM10," + y + "U20 TA-160 U21 TA0 U20 BD20BR13 L8U10R8L8U10R8 BR5" +
                  "TA-160 U22 TA0 BL8 TA-20 U22 TA0 BR5 R10L5D20");
  p.RunDrawString("BM73," + y + "U20R8D10L8 BR12BD10 U20R8D10L8R1F7D3 BR7" +
                  "R6L6U10R6L6U10R6 BR10BD20 H5U15D15F5E5U15");
  p.RunDrawString("BM137," + y + "U20D20R8 BR5 R10L10U20R10D20 BR5 U20R7D10L7R7D10" +
                  "BR5 U20R5F5D10G5L5");
  p.RunDrawString("BM201," + y + "R8U10L8U10R8 BD20BR5 U20R10D10L10R10D10 BR10" +
                  "H5U15D15F5E5U15 BD20BR5 R8L8U10R8L8U10R8");
  p.RunDrawString("BM265," + y + "U20D20R5 BR5 R5L5U10R5L5U10R5 BD20BR10" +
                  "H5U15BR10D15G5 BR10 R5L5U10R5L5U10R5 BD20BR5 R5L5U20");
  p.RunDrawString("BM333," + y + "U20R5F5D10G5L5 BR15 R8L8U10R8L8U10R8 BD20BR5 U20D20R10");
  p.RunDrawString("BM393," + y + "U20D20R10 BR5 R8L4U20L4R8 BD20BR5 R8U10L8U10R8 BD20BR10" +
                  "U20R4L8");
  DrawQuitLabel(game);
}

class Editor {
 public:
  explicit Editor(Game& game) : game_(game), p_(game.platform), s_(game.settings) {}

  void Run() {
    DrawScreen();
    for (;;) {
      p_.SetTextColour(15);
      p_.LocateText(s_.status_row + 2, 35);
      p_.PrintText("Level =");
      p_.PrintNumber(edit_level_);
      Platform::Point at = p_.PointerPosition();
      game_.current_cell = PointerToCell(s_.screen_mode, at.x, at.y, edit_level_);
      if (ClickCounted(p_) && !ActOnButton(ButtonHit(game_))) return;
      ShowStatusHelp(game_, MenuId::kSetupMenu);
      if (game_.current_cell.x != 0) {
        UsePointerShape(p_, PointerShapeId::kBox);
        EditCell(game_.current_cell);
      } else {
        UsePointerShape(p_, PointerShapeId::kCross);
      }
    }
  }

 private:
  // Every redraw puts the edit level back to 1.
  void DrawScreen() {
    p_.DisableTicks();
    edit_level_ = 1;
    p_.HidePointer();
    p_.ClearTextWindow();
    for (int n = 1; n <= 10; ++n) DrawButton(game_, n);
    p_.HidePointer();  // the buttons showed it again
    DrawEditorLabels(game_);
    p_.EnableTicks();
    p_.ShowPointer();
    p_.ShowPointer();
  }

  // False when the editor is to be left.
  bool ActOnButton(int button) {
    switch (button) {
      case 1:
        s_.layout_name = NextLayoutName(s_.layout_name);
        SetUpStart(game_);
        break;
      case 2:
        s_.layout_name = PreviousLayoutName(s_.layout_name);
        SetUpStart(game_);
        break;
      case 3:
        Load();
        break;
      case 4:
        Save();
        break;
      case 5:
        if (game_.game_type() != GameType::kStandard) edit_level_ = edit_level_ % 3 + 1;
        break;
      case 6:
        if (ConfirmBox(game_, "Do you want to ERASE the current board setup ?")) {
          for (int x = 1; x <= 15; ++x) {
            for (int y = 1; y <= 19; ++y) game_.board.Set({x, y, edit_level_}, kEmpty);
          }
          RepaintPieces(game_);
        }
        DrawScreen();
        break;
      case 7:
        List();
        break;
      case 9:
        if (ConfirmBox(game_, "Save this board as the current start option ?")) {
          for (int level = 1; level <= kLevels; ++level) {
            for (Place c : OddFirstOrder()) {
              game_.start_position.Set({c.x, c.y, level}, game_.board.At(c.x, c.y, level));
            }
          }
        }
        return false;
      default:  // the board, button 8, the clock
        break;
    }
    return true;
  }

  // The typed name, or empty when the user gave none (Enter at once, or Escape), in which case
  // the screen has been redrawn.
  std::string AskFileName(const char* prompt) {
    p_.SetTextColour(15);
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

  void Load() {
    std::string name = AskFileName("Enter filename to load : ");
    if (name.empty() || Refused(name)) return;
    s_.layout_name = name + kSetupFileExtension;
    SetUpStart(game_);
    ClearPromptLine();
    s_.error_flag = kFalse;
    p_.Beep();
  }

  void Save() {
    std::string name = AskFileName("Enter filename to save to : ");
    if (name.empty() || Refused(name)) return;
    const std::string file_name = name + kSetupFileExtension;
    SetupFileWrite result = WriteSetupFile(game_, file_name);
    if (result == SetupFileWrite::kNotOpened) {
      s_.error_flag = kFalse;
      DrawScreen();
      return;
    }
    if (result == SetupFileWrite::kWritten) {
      s_.layout_name = file_name;
      ClearPromptLine();
      p_.LocateText(s_.status_row + 1, 1);
      p_.PrintText("File " + s_.layout_name + " saved OK.");
    }
    s_.error_flag = kFalse;
    p_.Beep();
  }

  void List() {
    p_.DisableTicks();
    p_.HidePointer();
    p_.ClearTextWindow();
    p_.SetTextColour(15);
    p_.ListFiles(std::string("*") + kSetupFileExtension);
    // When nothing matched, the error report has left the cursor on the status line.
    if (p_.CursorColumn() != 1) p_.PrintText("", true);
    p_.PrintText("Click mouse button to continue...");
    while (!ClickCounted(p_)) {
    }
    p_.ShowPointer();
    p_.ShowPointer();
    DrawScreen();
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
  if (s.error_flag || !file.IsOpen()) {
    file.Close();
    return SetupFileWrite::kNotOpened;
  }
  for (int level = 1; level <= kLevels && !s.error_flag; ++level) {
    for (Place c : OddFirstOrder()) {
      file.PrintNumber(game.board.At(c.x, c.y, level));
      if (s.error_flag) break;
    }
  }
  file.Close();
  return s.error_flag ? SetupFileWrite::kFailed : SetupFileWrite::kWritten;
}

void SetupEditor(Game& game) { Editor(game).Run(); }

}  // namespace qv
