#include "screen/board_screen.h"

#include <optional>
#include <string>

#include "platform/files.h"
#include "screen/layout.h"
#include "view/board_view.h"
#include "view/pointer_shapes.h"

namespace qv {
namespace {

constexpr int kSetupFileValues = 3 * kCellsPerLevel;

// A board setup file's numbers as the platform's text input reads them, up to the first read
// error (which the error reporter has shown) or the first value that is no piece, joined into a
// text for the board's own parser, which names that value's fault. Either ends the reading, so
// that a file reports one fault, the first.
std::optional<std::string> ReadSetupFile(Game& game, const std::string& name) {
  Platform& p = game.platform;
  // The name is a file in the current directory; a path could reach elsewhere.
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) {
    p.errors().Raise(kBadFileName);
    return std::nullopt;
  }
  TextInput file(p.errors());
  game.settings.error_flag = kFalse;
  // As on DOS, the letters of a name may be of either case.
  const std::string existing = FindNameIgnoringCase(name);
  if (!file.Open(existing.empty() ? name : existing)) return std::nullopt;
  std::string text;
  for (int i = 0; i < kSetupFileValues && !IsSet(game.settings.error_flag); ++i) {
    const double value = file.ReadNumber();
    if (IsSet(game.settings.error_flag)) break;
    // Compared as a real, so that no value, however large, is converted out of range.
    if (value != kEmpty && value != kPlayer1 && value != kPlayer2) {
      text += "x";
      break;
    }
    text += std::to_string(static_cast<int>(value)) + ' ';
  }
  file.Close();
  return text;
}

}  // namespace

void SetTextLayoutForMode(Game& game) {
  Platform& p = game.platform;
  const BarLayout& layout = BarLayoutFor(game.settings.screen_mode);
  p.SetTextLayout(80, layout.text_rows);
  p.SetTextWindow(layout.status_row, layout.text_rows);
  game.settings.status_row = layout.status_row;
}

void PrepareScreen(Game& game) {
  SetTextLayoutForMode(game);
  // Ten pixels off every edge.
  game.platform.SetPointerRange(10, 10, 630,
                                BarLayoutFor(game.settings.screen_mode).pointer_bottom);
}

void RedrawGrid(Game& game) { DrawGrid(game.platform, game.Look()); }

void RepaintPieces(Game& game) { DrawPieces(game.platform, game.Look(), game.board); }

void FlashCell(Game& game, CellRef cell) {
  FlashCell(game.platform, game.Look(), game.board, cell);
}

void SetCrossPointer(Game& game) {
  game.platform.SetPointerShape(PointerShape(PointerShapeId::kCross), 8, 8);
}

void SetUpStart(Game& game) {
  SetupResult result = SetUpStartPosition(
      game.settings.layout_name, game.game_type(),
      [&game](const std::string& name) { return ReadSetupFile(game, name); }, game.start_position,
      game.board);
  if (!result.board_reset) return;
  // A value other than 0, 1 or 2 stops the reading like any other read error, and says so.
  if (result.file.stop == SetupFileStatus::Stop::kBadValue ||
      result.file.stop == SetupFileStatus::Stop::kNotANumber) {
    game.platform.errors().Raise(kTypeMismatch);
  }
  RepaintPieces(game);
}

}  // namespace qv
