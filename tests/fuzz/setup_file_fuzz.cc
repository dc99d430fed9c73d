// A board setup file of any content, read the way start-up and the setup editor's LOAD read one:
// only 0, 1 and 2 reach the start position, and only on cells; the board then holds the start
// position on the levels in play; and that board, written as a setup file and read back, gives
// the same start position again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "screen/board_screen.h"
#include "setup/setup_editor.h"
#include "support/fuzz_support.h"

namespace {

bool SameCells(const qv::Board& a, const qv::Board& b, int levels) {
  for (int level = 1; level <= levels; ++level) {
    for (int x = qv::Board::kMinX; x <= qv::Board::kMaxX; ++x) {
      for (int y = qv::Board::kMinY; y <= qv::Board::kMaxY; ++y) {
        if (a.At(x, y, level) != b.At(x, y, level)) return false;
      }
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qv::fuzz::ClearScratchDirectory();
  qv::fuzz::WriteFile("FUZZ.QBS", qv::fuzz::AsText(data, size));
  qv::fuzz::QuietGame quiet;
  qv::Game& game = *quiet.game;
  // "3 Level" takes all three levels into play, so the board shows the whole start position.
  game.settings.game_type = qv::GameType::kThreeLevel;
  game.settings.layout_name = "FUZZ.QBS";
  qv::SetUpStart(game);

  const qv::StartPosition read = game.start_position;
  for (int level = 1; level <= 3; ++level) {
    for (int x = qv::Board::kMinX; x <= qv::Board::kMaxX; ++x) {
      for (int y = qv::Board::kMinY; y <= qv::Board::kMaxY; ++y) {
        const int v = read.At(x, y, level);
        if (v != 0 && v != 1 && v != 2) std::abort();
        if (v != 0 && !qv::IsCell(x, y)) std::abort();
      }
    }
  }
  if (!SameCells(game.board, read, 3)) std::abort();

  if (qv::WriteSetupFile(game, "BACK.QBS") != qv::SetupFileWrite::kWritten) std::abort();
  game.settings.layout_name = "BACK.QBS";
  game.settings.error_flag = qv::kFalse;
  qv::SetUpStart(game);
  if (game.settings.error_flag) std::abort();  // a file the game wrote reads without complaint
  if (!SameCells(game.start_position, read, 3)) std::abort();
  return 0;
}
