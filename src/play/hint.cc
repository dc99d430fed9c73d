#include "play/hint.h"

#include <string>

#include "play/computer.h"
#include "screen/board_screen.h"

namespace qv {
namespace {

// Half a second of thinking, and the nodes a slow machine searches in it: the hint answers
// quickly everywhere and the same on every run of a headless script.
constexpr int kHintMs = 500;
constexpr std::uint64_t kHintNodes = 250000;

// Below the "Illegal move..." and the time messages, above the scores.
constexpr int kHintRowOffset = 3;
constexpr int kHintColumn = 30;

std::string HintText(const Game& game, CellRef cell) {
  std::string text = "Try " + std::to_string(cell.x) + "," + std::to_string(cell.y);
  if (game.game_type() != GameType::kStandard) text += " level " + std::to_string(cell.level);
  return text + ".";
}

}  // namespace

int ShowMoveHint(Game& game, int shown) {
  Platform& p = game.platform;
  EraseMoveHint(game, shown);
  const CellRef cell = SearchedMove(game, ThinkingLimits(p, kHintMs, kHintNodes));
  const std::string text = cell == kNoCell ? "No move to suggest." : HintText(game, cell);
  p.SetTextColor(15);
  p.LocateText(game.settings.status_row + kHintRowOffset, kHintColumn);
  p.PrintText(text);
  if (cell == kNoCell) {
    p.Beep();
  } else {
    game.settings.tournament_conditions = kFalse;
    FlashCell(game, cell);
  }
  return static_cast<int>(text.size());
}

void EraseMoveHint(Game& game, int shown) {
  if (shown == 0) return;
  Platform& p = game.platform;
  p.LocateText(game.settings.status_row + kHintRowOffset, kHintColumn);
  p.PrintText(std::string(shown, ' '));
}

}  // namespace qv
