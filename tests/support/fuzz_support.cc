/*
 * Gives a fuzz run a directory of its own before the first input and removes it at a normal exit.
 * The initializer enters it once; clearing and relative file names then act on the current
 * directory, so they rely on the run staying there. QuietGame sets up a game whose error handler
 * sets a flag and returns.
 */
#include "fuzz_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace qv::fuzz {

namespace {

std::string& ScratchPath() {
  static std::string path;
  return path;
}

// A run that ends normally takes its directory with it; one that crashes leaves it to be read.
void RemoveScratchDirectory() {
  // The current directory moves out before the tree goes, and errors are swallowed because an
  // exception leaving an exit handler would end the program.
  std::error_code ignored;
  std::filesystem::current_path(std::filesystem::temp_directory_path(ignored), ignored);
  std::filesystem::remove_all(ScratchPath(), ignored);
}

}  // namespace

void EnterScratchDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/qv-fuzz-XXXXXX";
  // mkdtemp replaces the X's in place, so pattern then holds the real name.
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  std::filesystem::current_path(pattern);
  // Storing the path constructs the static string before the handler is registered, so it is
  // destroyed only after the handler has run.
  ScratchPath() = pattern;
  std::atexit(RemoveScratchDirectory);
}

void ClearScratchDirectory() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

void WriteFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

QuietGame::QuietGame(const std::string& script_text) {
  Script script;
  std::string error;
  if (!ParseScript(script_text, script, error)) std::abort();
  backend = std::make_unique<HeadlessBackend>(std::move(script), log);
  platform = std::make_unique<Platform>(*backend);
  game = std::make_unique<Game>(*platform);
  platform->SetGraphicsMode(12);
  platform->MouseReset();
  platform->SetTextLayout(80, 60);
  platform->SetTextWindow(50, 60);
  platform->SetViewport(0, 0, 0, 0);
  Game& g = *game;
  platform->errors().SetHandler([&g](int) { g.settings.error_flag = kTrue; });
}

}  // namespace qv::fuzz

// Weak in libFuzzer and in the replay program: this one is the target's.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SHELL", "/bin/true", 1);
  qv::fuzz::EnterScratchDirectory();
  return 0;
}
