// What the picture costs to draw and to show: the board's grid, a repaint of every piece for
// each game type in both screen modes, one button label, a status line written again unchanged,
// and the SDL backend's conversion of a whole frame and of a clock-sized rectangle to the window's
// colours at 2x. scripts/bench-report adds the table to docs/performance.md (--markdown=FILE).
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_main.h"
#include "board/layouts.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"
#include "platform/sdl/sharp_scaler.h"
#include "view/board_view.h"

namespace qv {
namespace {

// A platform on the headless backend in `mode`, as start-up leaves it (no clock handler).
struct Screen {
  explicit Screen(int mode) : backend(ParsedScript(), log), platform(backend) {
    platform.SetGraphicsMode(mode);
  }
  static Script ParsedScript() {
    Script script;
    std::string error;
    ParseScript("wait 1000000000\n", script, error);
    return script;
  }
  std::ostringstream log;
  HeadlessBackend backend;
  Platform platform;
};

BoardLook Look(int mode, GameType game_type) {
  BoardLook look;
  look.screen_mode = mode;
  look.game_type = game_type;
  return look;
}

void BM_Grid(benchmark::State& state, int mode, GameType game_type) {
  Screen screen(mode);
  for (auto _ : state) DrawGrid(screen.platform, Look(mode, game_type));
}

void BM_Pieces(benchmark::State& state, int mode, GameType game_type) {
  Screen screen(mode);
  BoardLook look = Look(mode, game_type);
  Board board = LayoutBoard(game_type, 1);
  DrawGrid(screen.platform, look);
  for (auto _ : state) DrawPieces(screen.platform, look, board);
}

void BM_Label(benchmark::State& state) {
  Screen screen(12);
  const std::string quit =
      "C14 BM520,470 U20R10D20L10R7H3F6H3 BR8 U20D20R10U20D20 BR5R10L5U20L5R10 BD20BR8 U20L5R10";
  for (auto _ : state) screen.platform.RunDrawString(quit);
}

// What a menu does on every pass of its loop while the pointer stays on one button.
void BM_StatusLineUnchanged(benchmark::State& state) {
  Screen screen(12);
  const std::string help = "Help : Select one of the bottom choices with either mouse button";
  for (auto _ : state) {
    screen.platform.LocateText(59, 1);
    screen.platform.PrintText(help, false);
  }
}

// Palette to colours and the sharp scale to a 1280x960 window: a whole 640x480 frame, or the
// 60x60 clock.
void BM_ConvertToWindow(benchmark::State& state, int side) {
  PixelRect r = side == 0 ? PixelRect{0, 0, 640, 480} : PixelRect{570, 400, side, side};
  std::vector<std::uint8_t> pixels(640 * 480);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7 % 16);
  std::vector<std::uint32_t> rgb(pixels.size()), window(1280 * 960);
  SharpScaler scaler;
  scaler.Configure(640, 480, {0, 0, 1280, 960});
  for (auto _ : state) {
    ToRgb(pixels.data(), 640, r, rgb.data());
    scaler.Scale(rgb.data(), scaler.OutputOf(r), window.data(), 1280);
    benchmark::DoNotOptimize(window.data());
  }
}

void Register() {
  for (int mode : {12, 9}) {
    for (int type : {1, 2, 3}) {
      std::string suffix = "/mode" + std::to_string(mode) + "_type" + std::to_string(type);
      auto game_type = static_cast<GameType>(type);
      benchmark::RegisterBenchmark(("grid" + suffix).c_str(), BM_Grid, mode, game_type);
      benchmark::RegisterBenchmark(("pieces" + suffix).c_str(), BM_Pieces, mode, game_type);
    }
  }
  benchmark::RegisterBenchmark("label/quit", BM_Label);
  benchmark::RegisterBenchmark("status_line/unchanged", BM_StatusLineUnchanged);
  benchmark::RegisterBenchmark("to_window_2x/whole_frame", BM_ConvertToWindow, 0);
  benchmark::RegisterBenchmark("to_window_2x/clock_60x60", BM_ConvertToWindow, 60);
}

// Collects the CPU time per operation of each benchmark for the markdown table.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      std::ostringstream row;
      double us = run.GetAdjustedCPUTime() * 1e6 / benchmark::GetTimeUnitMultiplier(run.time_unit);
      row.precision(us < 10 ? 2 : 0);
      row << std::fixed << "| " << run.benchmark_name() << " | " << us << " us |\n";
      rows_ += row.str();
    }
  }
  std::string Markdown() const { return "| drawing | CPU time |\n|---|---|\n" + rows_; }

 private:
  std::string rows_;
};

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
  return qv::RunBenchmarks<qv::TableReporter>(argc, argv, qv::Register);
}
