#include "play/computer.h"

#include "board/choosers.h"
#include "screen/board_screen.h"

namespace qv {

CellRef ChooseComputerMove(Game& game, const GainTable& gains) {
  Platform& p = game.platform;
  const RandomSource random = [&p] { return p.RandomNumber(); };
  switch (game.settings.skill_level) {
    case SkillLevel::kRandomMove:
      p.Randomize(p.SecondsSinceMidnight());
      return ChooseRandomMove(gains, random);
    case SkillLevel::kIntelligent:  // "Inteligent" and "Deep thought" play by the same rule
    case SkillLevel::kDeepThought:
      p.Randomize(p.SecondsSinceMidnight());
      return ChoosePositionalMove(gains, game.game_type(), random);
    case SkillLevel::kMostPieces:
      break;
  }
  // Any other value plays as the first level rather than not at all.
  return ChooseMostPieces(gains);
}

std::optional<CellRef> ComputerMove(Game& game) {
  const GainTable gains = FillGainTable(game.board, game.Rules());
  const CellRef choice = ChooseComputerMove(game, gains);
  if (choice.x == 0 || choice.y == 0) return std::nullopt;
  MakeMove(game.board, choice, game.Rules());
  // The flash is the only sign on the board of where the computer played.
  if (game.board.At(choice) != kEmpty) {
    FlashCell(game, choice);
  } else {
    RepaintPieces(game);
  }
  return choice;
}

}  // namespace qv
