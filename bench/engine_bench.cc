// The engine beside the array rules, figure for figure: each benchmark is registered twice,
// ".../array" and ".../engine", over the same positions, so that every figure is also a ratio.
// scripts/bench-report turns a run into docs/performance.md.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench_main.h"
#include "board/layouts.h"
#include "board/rules.h"
#include "engine/search.h"

namespace qv {
namespace {

// A board and the inputs its rules are judged by. They are kept together because the legal cells
// and gains of the same board change with the side to move.
struct Sample {
  Board board;
  RuleInputs rules;
};

// Positions of a game at every stage: seeded random play from the start layout, one position
// every few turns until the game ends.
std::vector<Sample> Samples(GameType game_type) {
  // The seed is fixed, so every call for a game type gives the same list. The array and engine
  // benchmarks each call this for themselves and still measure the same positions.
  std::mt19937 rng(11);
  std::vector<Sample> samples;
  // The games share one generator, so each plays on with fresh random numbers although all begin
  // from the same layout.
  for (int game = 0; game < 4; ++game) {
    Board board = LayoutBoard(game_type, 1);
    RuleInputs rules{true, false, game_type};
    int forfeits = 0;
    // Two turns in a row without a legal move end the game; a single one only passes the turn.
    for (int turn = 0; forfeits < 2; ++turn) {
      const std::vector<CellRef> legal = LegalCells(board, rules);
      // Forfeited turns count in `turn` too. A position without a legal move is left out, even on
      // a fifth turn, so every sample has at least one move: if turn 10 is a forfeit, the next
      // candidate is turn 15.
      if (turn % 5 == 0 && !legal.empty()) samples.push_back({board, rules});
      if (legal.empty()) {
        ++forfeits;
      } else {
        forfeits = 0;
        MakeMove(board, legal[rng() % legal.size()], rules);
      }
      rules.player1_to_move = !rules.player1_to_move;
    }
  }
  return samples;
}

// Keeps the order of the samples, so an index means the same position in both lists.
std::vector<engine::Position> ToPositions(const std::vector<Sample>& samples) {
  std::vector<engine::Position> positions;
  for (const Sample& s : samples) {
    positions.push_back(
        engine::FromBoard(s.board, s.rules.game_type, s.rules.wrap_rule, s.rules.player1_to_move));
  }
  return positions;
}

// Gain counting over every cell: the computer player's table, and the engine's list of gains.
void GainsArray(benchmark::State& state, GameType game_type) {
  // Built before the timed loop, so the random play is not part of the figure.
  const std::vector<Sample> samples = Samples(game_type);
  std::size_t i = 0;
  for (auto _ : state) {
    // Goes round the samples for as long as the library asks for iterations, so the figure is an
    // average over the stages of a game.
    const Sample& s = samples[i++ % samples.size()];
    benchmark::DoNotOptimize(FillGainTable(s.board, s.rules));
  }
  state.counters["positions"] = static_cast<double>(samples.size());
}

void GainsEngine(benchmark::State& state, GameType game_type) {
  const std::vector<engine::Position> positions = ToPositions(Samples(game_type));
  std::array<engine::MoveGain, engine::kMaxMoves> gains;
  std::size_t i = 0;
  for (auto _ : state) {
    // CountAllGains hands back a value and also fills `gains`, which nothing here reads.
    // DoNotOptimize holds on to the value, ClobberMemory to the writes.
    benchmark::DoNotOptimize(engine::CountAllGains(positions[i++ % positions.size()], gains));
    benchmark::ClobberMemory();
  }
  state.counters["positions"] = static_cast<double>(positions.size());
}

// Making a move and taking it back, over every legal move of the sample positions. The array
// board has no way back: a copy is kept, as a search over it would.
void MakeArray(benchmark::State& state, GameType game_type) {
  const std::vector<Sample> samples = Samples(game_type);
  // One flat list of sample index and cell, made before timing, so that the loop measures moves
  // and not the search for them. A position with many moves weighs more than one with few.
  std::vector<std::pair<std::size_t, CellRef>> moves;
  for (std::size_t s = 0; s < samples.size(); ++s) {
    const GainTable gains = FillGainTable(samples[s].board, samples[s].rules);
    for (int level = 1; level <= 3; ++level) {
      for (const Place& p : EvenFirstOrder()) {
        // A gain above zero marks a cell that can be played.
        if (gains.At(p.x, p.y, level) > 0) moves.push_back({s, CellRef{p.x, p.y, level}});
      }
    }
  }
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& [s, cell] = moves[i++ % moves.size()];
    // The copy is timed on purpose, as the price of taking the move back. It also leaves the
    // sample untouched, which keeps every listed move playable on the next round.
    Board copy = samples[s].board;
    benchmark::DoNotOptimize(MakeMove(copy, cell, samples[s].rules));
    benchmark::DoNotOptimize(copy);
  }
}

void MakeEngine(benchmark::State& state, GameType game_type) {
  std::vector<engine::Position> positions = ToPositions(Samples(game_type));
  std::vector<std::pair<std::size_t, engine::Move>> moves;
  for (std::size_t s = 0; s < positions.size(); ++s) {
    // Engine levels count from 0, where the array's cells count from 1. PopFirst takes the move
    // out of `legal`, which is what ends the inner loop.
    for (int level = 0; level < positions[s].levels; ++level) {
      engine::Bits legal = engine::LegalMoves(positions[s], level);
      while (legal.Any()) moves.push_back({s, engine::Move::At(level, legal.PopFirst())});
    }
  }
  std::size_t i = 0;
  engine::Undo undo;
  for (auto _ : state) {
    const auto& [s, move] = moves[i++ % moves.size()];
    // Play changes the shared position in place, so Unplay must follow before the next iteration:
    // the other moves listed for this position were generated from its unplayed state.
    // DoNotOptimize between the two makes the played position count as used.
    engine::Play(positions[s], move, undo);
    benchmark::DoNotOptimize(positions[s]);
    engine::Unplay(positions[s], undo);
  }
}

// Move paths from the start layout; the counter "paths" is the signature the tests pin.
void PerftArray(benchmark::State& state, GameType game_type, int layout, int depth) {
  const Board board = LayoutBoard(game_type, layout);
  std::uint64_t paths = 0;
  // Each iteration counts the whole tree again, so `paths` is the count of one iteration and not a
  // sum. The rate therefore has to be multiplied by the iterations: 1000 paths in 20 iterations
  // over 2 seconds are 10000 paths per second.
  for (auto _ : state) paths = CountMovePaths(board, {true, false, game_type}, depth);
  state.counters["paths"] = static_cast<double>(paths);
  state.counters["paths_per_second"] =
      benchmark::Counter(static_cast<double>(paths), benchmark::Counter::kIsIterationInvariantRate);
}

void PerftEngine(benchmark::State& state, GameType game_type, int layout, int depth) {
  // The wrap rule comes before the side to move here, while RuleInputs has the side first. `false,
  // true` thus means the same as {true, false, game_type} in PerftArray: player 1 to move, no
  // wrapping.
  engine::Position position =
      engine::FromBoard(LayoutBoard(game_type, layout), game_type, false, true);
  std::uint64_t paths = 0;
  for (auto _ : state) paths = engine::Perft(position, depth);
  state.counters["paths"] = static_cast<double>(paths);
  state.counters["paths_per_second"] =
      benchmark::Counter(static_cast<double>(paths), benchmark::Counter::kIsIterationInvariantRate);
}

// The array rules searched as the engine searches at its simplest: plain alpha-beta to a fixed
// depth, judged by the mobility of both sides, every node costing a gain table.
int ArrayAlphaBeta(const Board& board, const RuleInputs& rules, int depth, int alpha, int beta,
                   std::uint64_t& nodes) {
  // Counted on entry, so leaves and forfeited turns are nodes as well.
  ++nodes;
  RuleInputs next = rules;
  next.player1_to_move = !rules.player1_to_move;
  const std::vector<CellRef> cells = LegalCells(board, rules);
  if (depth == 0) {
    // Seen from the side to move: 12 own moves against 9 of the other side give 3, which the
    // caller negates to -3.
    return static_cast<int>(cells.size()) - static_cast<int>(LegalCells(board, next).size());
  }
  // Without a move the turn passes on the same board. It still costs a ply, so two blocked sides
  // end at depth 0 and do not recurse for ever.
  if (cells.empty()) return -ArrayAlphaBeta(board, next, depth - 1, -beta, -alpha, nodes);
  for (const CellRef& cell : cells) {
    Board after = board;
    MakeMove(after, cell, rules);
    // The child sees the window negated and swapped. With alpha -5 and beta 8 it searches from -8
    // to 5; if it returns -6, the move is worth 6 here and alpha rises to 6.
    alpha = std::max(alpha, -ArrayAlphaBeta(after, next, depth - 1, -beta, -alpha, nodes));
    // The other side already has a better choice earlier in the tree, so the remaining moves
    // cannot matter. The value returned is then only a lower bound.
    if (alpha >= beta) return alpha;
  }
  return alpha;
}

void SearchArray(benchmark::State& state, GameType game_type) {
  const Board board = LayoutBoard(game_type, 1);
  std::uint64_t nodes = 0;
  for (auto _ : state) {
    // `nodes` goes in by reference and is never reset, so it sums over all iterations. That is why
    // the counter below is a plain rate, unlike the one for move paths.
    ArrayAlphaBeta(board, {true, false, game_type}, game_type == GameType::kStandard ? 6 : 4, -1000,
                   1000, nodes);
  }
  state.counters["nodes_per_second"] =
      benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
}

void SearchEngine(benchmark::State& state, GameType game_type) {
  const engine::Position position =
      engine::FromBoard(LayoutBoard(game_type, 1), game_type, false, true);
  engine::Searcher searcher;
  engine::SearchLimits limits;
  // The engine stops by a budget of nodes, the array search by a fixed depth. The two walk
  // different trees, so nodes per second is the figure to compare, not the time of an iteration.
  limits.max_nodes = 1000000;
  std::uint64_t nodes = 0;
  int depth = 0;
  for (auto _ : state) {
    const engine::SearchResult result = searcher.Run(position, limits);
    nodes += result.nodes;
    // Holds the depth of the last iteration only; Markdown prints it beside the rate.
    depth = result.depth;
  }
  state.counters["nodes_per_second"] =
      benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
  state.counters["depth"] = depth;
}

// Plies searched from the start layout within one second.
void SearchDepthEngine(benchmark::State& state, GameType game_type) {
  const engine::Position position =
      engine::FromBoard(LayoutBoard(game_type, 1), game_type, false, true);
  engine::Searcher searcher;
  engine::SearchLimits limits;
  limits.time_us = 1000000;
  int depth = 0;
  for (auto _ : state) depth = searcher.Run(position, limits).depth;
  state.counters["depth"] = depth;
}

// The names become part of the benchmark names, and so of the table's first column.
const char* TypeName(GameType game_type) {
  switch (game_type) {
    case GameType::kStandard:
      return "standard";
    case GameType::kMultiLevel:
      return "multi_level";
    default:
      return "three_level";
  }
}

// The names are a contract with TableReporter: partners share everything before the last part,
// which must be "/array" or "/engine". Both partners also need the same time unit, because their
// raw times are divided by each other.
void Register() {
  for (GameType t : {GameType::kStandard, GameType::kMultiLevel, GameType::kThreeLevel}) {
    const std::string type = TypeName(t);
    benchmark::RegisterBenchmark(("gains/" + type + "/array").c_str(), GainsArray, t);
    benchmark::RegisterBenchmark(("gains/" + type + "/engine").c_str(), GainsEngine, t);
    benchmark::RegisterBenchmark(("make_unmake/" + type + "/array").c_str(), MakeArray, t);
    benchmark::RegisterBenchmark(("make_unmake/" + type + "/engine").c_str(), MakeEngine, t);
  }
  struct PerftCase {
    GameType type;
    int layout;
    int depth;
  };
  // The first case gives "perft/standard_layout1_depth6/array" and its engine partner. The game
  // types with more levels get a smaller depth.
  for (const PerftCase& c :
       {PerftCase{GameType::kStandard, 1, 6}, PerftCase{GameType::kStandard, 2, 6},
        PerftCase{GameType::kMultiLevel, 1, 3}, PerftCase{GameType::kThreeLevel, 1, 3}}) {
    const std::string name = std::string("perft/") + TypeName(c.type) + "_layout" +
                             std::to_string(c.layout) + "_depth" + std::to_string(c.depth);
    benchmark::RegisterBenchmark((name + "/array").c_str(), PerftArray, c.type, c.layout, c.depth)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/engine").c_str(), PerftEngine, c.type, c.layout, c.depth)
        ->Unit(benchmark::kMillisecond);
  }
  for (GameType t : {GameType::kStandard, GameType::kMultiLevel, GameType::kThreeLevel}) {
    const std::string type = TypeName(t);
    benchmark::RegisterBenchmark(("search/" + type + "/array").c_str(), SearchArray, t)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("search/" + type + "/engine").c_str(), SearchEngine, t)
        ->Unit(benchmark::kMillisecond);
  }
  // Has no array partner, and Markdown gives it a row with the depth alone. One iteration is
  // enough, since the run is limited by time; asking for it adds "/iterations:1" to the reported
  // name.
  benchmark::RegisterBenchmark("search_depth_in_1s/standard/engine", SearchDepthEngine,
                               GameType::kStandard)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Prints as usual and keeps every figure, for the table of docs/performance.md.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  // The time is a bare number in `unit`, so the two must stay together.
  struct Figure {
    double cpu_time = 0;
    std::string unit;
    std::map<std::string, double> counters;
  };

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      Figure f;
      f.cpu_time = run.GetAdjustedCPUTime();
      f.unit = benchmark::GetTimeUnitString(run.time_unit);
      // The rates have been worked out by the time a run is reported, so these values are final.
      for (const auto& [name, counter] : run.counters) f.counters[name] = counter.value;
      std::string name = run.benchmark_name();
      // Turns "search_depth_in_1s/standard/engine/iterations:1" into a name that ends in "/engine"
      // again. Markdown would otherwise pass over it.
      if (const auto cut = name.find("/iterations:"); cut != std::string::npos) name.resize(cut);
      figures_[name] = f;
    }
  }

  // One row per pair: the array rules, the engine, and how many times faster the engine is.
  std::string Markdown() const {
    std::ostringstream out;
    out << "| benchmark | array rules | engine | engine faster |\n|---|---|---|---|\n";
    // The map is sorted, so rows come in order of name and not of registration. Only engine
    // entries make a row; each looks up its array partner.
    for (const auto& [name, engine] : figures_) {
      const std::string suffix = "/engine";
      // The length is tested first because the subtraction is unsigned and would wrap for a
      // shorter name.
      if (name.size() < suffix.size() ||
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        continue;
      }
      const std::string base = name.substr(0, name.size() - suffix.size());
      const auto array = figures_.find(base + "/array");
      const auto rate = engine.counters.find("nodes_per_second");
      out << "| " << base << " | ";
      // Tested before the missing partner, so a search without its array run still gets a row,
      // with "-" for the array rate and the ratio.
      if (rate != engine.counters.end()) {
        const double array_rate =
            array == figures_.end() ? 0 : array->second.counters.at("nodes_per_second");
        out << Rate(array_rate) << " | " << Rate(rate->second) << " (depth "
            << Number(engine.counters.at("depth")) << ") | " << Ratio(rate->second, array_rate)
            << " |\n";
      } else if (array == figures_.end()) {
        out << "| depth " << Number(engine.counters.at("depth")) << " |  |\n";
      } else {
        // For times the array goes on top, since less is faster: 600 ns against 20 ns gives
        // "30.0x". For rates above, the engine goes on top.
        out << Time(array->second) << " | " << Time(engine) << " | "
            << Ratio(array->second.cpu_time, engine.cpu_time) << " |\n";
      }
    }
    return out.str();
  }

 private:
  // Three significant digits, and no exponent.
  static std::string Number(double v) {
    char text[32];
    // 234.6 becomes "235", 23.46 becomes "23.5" and 2.346 becomes "2.35".
    std::snprintf(text, sizeof text, v >= 100 ? "%.0f" : v >= 10 ? "%.1f" : "%.2f", v);
    return text;
  }
  static std::string Time(const Figure& f) { return Number(f.cpu_time) + " " + f.unit; }
  static std::string Rate(double per_second) {
    return per_second <= 0 ? "-" : Number(per_second / 1e6) + " M nodes/s";
  }
  // A figure of zero stands for a missing one and gives "-", which also avoids dividing by it.
  static std::string Ratio(double a, double b) {
    return a <= 0 || b <= 0 ? "-" : Number(a / b) + "x";
  }

  // Filled while the benchmarks run and read by Markdown after the last one; a later run of the
  // same name replaces the earlier.
  std::map<std::string, Figure> figures_;
};

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
  return qv::RunBenchmarks<qv::TableReporter>(argc, argv, qv::Register);
}
