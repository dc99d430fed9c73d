#pragma once
// A game on the headless backend with the screen set up as start-up leaves it, for the tests of
// the screens: the script supplies the clicks and keys, virtual time the rest.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "game/game.h"
#include "platform/headless/headless_backend.h"
#include "screen/board_screen.h"
#include "screen/script_places.h"

namespace qv {

class HeadlessGameTest : public ::testing::Test {
 protected:
  // A fresh backend, platform and game in `mode` (12 or 9); the error handler is left unset.
  void StartGame(const std::string& script_text, int mode = 12) {
    Script script;
    std::string error;
    ASSERT_TRUE(ParseScript(script_text, script, error)) << error;
    log_.str("");
    backend_ = std::make_unique<HeadlessBackend>(std::move(script), log_);
    platform_ = std::make_unique<Platform>(*backend_);
    backend_->SetPlaceFinder([this](ScriptPlace place, int a, int b) {
      return ScriptPlaceOnScreen(platform_->framebuffer().mode(), place, a, b);
    });
    game_ = std::make_unique<Game>(*platform_);
    platform_->SetGraphicsMode(mode);
    platform_->MouseReset();
    game_->settings.screen_mode = mode;
    PrepareScreen(*game_);
    // Start-up shows the pointer with the first picture of the board.
    platform_->ShowPointer();
  }
  // The beeps logged so far.
  int Beeps() const {
    std::string log = log_.str();
    int n = 0;
    for (size_t at = log.find(" beep"); at != std::string::npos; at = log.find(" beep", at + 1)) {
      ++n;
    }
    return n;
  }
  // The 80 characters of a text row.
  std::string Row(int row) const {
    std::string s;
    for (int c = 1; c <= 80; ++c) s += static_cast<char>(platform_->text().CharAt(row, c));
    return s;
  }

  std::ostringstream log_;
  std::unique_ptr<HeadlessBackend> backend_;
  std::unique_ptr<Platform> platform_;
  std::unique_ptr<Game> game_;
};

}  // namespace qv
