#pragma once
// The board setup editor's file rules, apart from its screen.

#include <string>
#include <string_view>

#include "game/game.h"

namespace qv {

inline constexpr const char* kSetupFileExtension = ".QBS";

// A typed name is a file of the current directory: true unless it holds a path separator
// (either kind, since the names come from a DOS game) that could reach another one.
bool IsLocalFileName(std::string_view name);

enum class SetupFileWrite { kNotOpened, kFailed, kWritten };

// Writes the board as a board setup file: levels 1 to 3 whatever the game type, each in
// OddFirstOrder, every value as " d " on one line without a line end. An existing file whose
// name differs only in the case of its letters is replaced; a new file's name is in upper case.
// Errors go to the error reporter, which sets the error flag; writing stops at the first value
// that fails, and a file that was there stays as it was.
SetupFileWrite WriteSetupFile(Game& game, const std::string& file_name);

// The board setup editor; it returns to the main menu, which redraws in full.
void SetupEditor(Game& game);

}  // namespace qv
