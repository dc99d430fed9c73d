#pragma once
// What the fuzz targets that read the game's files share: a scratch directory to run in, since
// the game's files live in the current directory, and a game on the headless backend whose
// drawing costs next to nothing.
//
// Linking fuzz_support gives the target its LLVMFuzzerInitialize: $SHELL becomes /bin/true, so
// that the main menu's command shell never starts a real interpreter, and the run moves into the
// scratch directory. Each input then starts with ClearScratchDirectory.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "game/game.h"
#include "platform/headless/headless_backend.h"

namespace qv::fuzz {

// The input's bytes as the text a reader of files or scripts takes.
inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Moves into a fresh directory under $TMPDIR (or /tmp) for the rest of the run. The fuzzer
// writes its corpus and findings by absolute path, so it is not disturbed by the move.
void EnterScratchDirectory();

// Removes every file of the current directory (the scratch directory).
void ClearScratchDirectory();

void WriteFile(const std::string& name, std::string_view bytes);

// A game on the headless backend as start-up leaves it in mode 12, with an error handler that
// only sets the error flag, as the status line's report does once it is clicked away. The
// viewport is one pixel in the corner, so that board repaints fill nothing: the readers are
// what is fuzzed, not the fills.
struct QuietGame {
  explicit QuietGame(const std::string& script_text = "");

  std::ostringstream log;
  std::unique_ptr<HeadlessBackend> backend;
  std::unique_ptr<Platform> platform;
  std::unique_ptr<Game> game;
};

}  // namespace qv::fuzz
