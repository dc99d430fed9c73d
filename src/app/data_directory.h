#pragma once
// Where the game keeps its files. Started from a terminal it uses the current directory, as the
// original did; the desktop launcher asks for the user's data directory instead.

#include <string>

namespace qv {

// $XDG_DATA_HOME/quorvinta, or ~/.local/share/quorvinta when XDG_DATA_HOME is unset, empty or
// relative (a relative one is to be ignored). Takes the two variables' values (null: unset).
// Returns an empty text with `error` set when neither gives a place.
std::string UserDataDirectory(const char* xdg_data_home, const char* home, std::string& error);

// Makes `dir` (and the directories above it) when missing and makes it the current directory, so
// that every file the game opens by its bare name lands there.
bool EnterDataDirectory(const std::string& dir, std::string& error);

}  // namespace qv
