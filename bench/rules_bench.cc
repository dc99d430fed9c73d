// How fast the rules are: a computer turn fills the gain table (CountGains on every cell) and
// chooses; a self-play game of the greedy chooser runs those to the end. The self-play counter
// "turns" pins the rules' behaviour: a change of it after a refactoring means the rules changed.
#include <benchmark/benchmark.h>

#include <string>

#include "board/choosers.h"
#include "board/layouts.h"
#include "board/rules.h"

namespace qv {
namespace {

// Plays the greedy chooser for both sides until neither can move; returns the turns played.
int SelfPlay(GameType game_type, bool wrap_rule, Board& board) {
  bool player1 = true;
  int forfeits = 0, turns = 0;
  while (forfeits < 2) {
    RuleInputs rules{player1, wrap_rule, game_type};
    GainTable gains = FillGainTable(board, rules);
    CellRef move = ChooseMostPieces(gains);
    if (IsCell(move) && MakeMove(board, move, rules).made) {
      forfeits = 0;
      ++turns;
    } else {
      ++forfeits;
    }
    player1 = !player1;
  }
  return turns;
}

void BM_FillGainTable(benchmark::State& state) {
  const auto game_type = static_cast<GameType>(state.range(0));
  Board board = LayoutBoard(game_type, 1);
  for (auto _ : state) benchmark::DoNotOptimize(FillGainTable(board, {true, false, game_type}));
}
BENCHMARK(BM_FillGainTable)->Arg(1)->Arg(2)->Arg(3);

void BM_SelfPlay(benchmark::State& state) {
  const auto game_type = static_cast<GameType>(state.range(0));
  const bool wrap_rule = state.range(1) != 0;
  int turns = 0;
  for (auto _ : state) {
    Board board = LayoutBoard(game_type, 1);
    turns = SelfPlay(game_type, wrap_rule, board);
    benchmark::DoNotOptimize(board);
  }
  state.counters["turns"] = turns;
}
BENCHMARK(BM_SelfPlay)->ArgsProduct({{1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_PositionalChoice(benchmark::State& state) {
  Board board = LayoutBoard(GameType::kMultiLevel, 1);
  GainTable gains = FillGainTable(board, {true, false, GameType::kMultiLevel});
  unsigned seed = 1;
  RandomSource random = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) / 16777216.0;  // uniform in [0, 1)
  };
  for (auto _ : state) {
    benchmark::DoNotOptimize(ChoosePositionalMove(gains, GameType::kMultiLevel, random));
  }
}
BENCHMARK(BM_PositionalChoice);

}  // namespace
}  // namespace qv

BENCHMARK_MAIN();
