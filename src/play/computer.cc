#include "play/computer.h"

#include "board/choosers.h"
#include "screen/board_screen.h"

namespace qv {

engine::SearchLimits ThinkingLimits(Platform& platform, int budget_ms, std::uint64_t max_nodes) {
  engine::SearchLimits limits;
  limits.time_us = std::int64_t{budget_ms} * 1000;
  limits.max_nodes = max_nodes;
  limits.clock_us = [&platform] { return platform.NowMs() * 1000; };
  return limits;
}

engine::SearchLimits StrongLimits(Platform& platform, int strong_ms) {
  // A cap on a running clock would end the search before its time on any machine faster than the
  // cap assumes, which is what a player asking for MS milliseconds would not expect.
  const std::uint64_t cap = platform.backend().ClockRunsWhileComputing()
                                ? 0
                                : std::uint64_t(strong_ms) * kStrongNodesPerMs;
  return ThinkingLimits(platform, strong_ms, cap);
}

CellRef SearchedMove(Game& game, const engine::SearchLimits& limits) {
  const std::optional<CellRef> move = engine::SuggestMove(
      game.board, game.game_type(), IsSet(game.settings.wrap_rule), game.turn_flag, limits);
  return move.value_or(kNoCell);
}

CellRef ChooseComputerMove(Game& game, const GainTable& gains) {
  Platform& p = game.platform;
  const RandomSource random = [&p] { return p.RandomNumber(); };
  switch (game.settings.skill_level) {
    case SkillLevel::kRandomMove:
      p.Randomize(p.SecondsSinceMidnight());
      return ChooseRandomMove(gains, random);
    case SkillLevel::kDeepThought:
      if (game.strong_ms > 0) {
        return SearchedMove(game, StrongLimits(p, game.strong_ms));
      }
      [[fallthrough]];  // as the original: "Deep thought" plays by the rule of "Inteligent"
    case SkillLevel::kIntelligent:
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
