#pragma once
// Where the game keeps its files. Started from a terminal it uses the current directory, as the
// original did; the desktop launcher asks for the user's data directory instead. And whether the
// one file of the command line, the recording, can be written there.

#include <string>

namespace qv {

// $XDG_DATA_HOME/quorvinta, or ~/.local/share/quorvinta when XDG_DATA_HOME is unset, empty or
// relative (a relative one is to be ignored). Takes the two variables' values (null: unset).
// Returns an empty text with `error` set when neither gives a place.
std::string UserDataDirectory(const char* xdg_data_home, const char* home, std::string& error);

// Where F12 puts screenshots when the game's files are in a data directory, which a user does not
// look into: the user's pictures folder. XDG_PICTURES_DIR when it is an absolute path, else the
// XDG_PICTURES_DIR line of user-dirs.dirs in $XDG_CONFIG_HOME (~/.config when unset, empty or
// relative), else ~/Pictures; an empty text without an absolute HOME to go by. Takes the three
// variables' values (null: unset); nothing is made.
std::string PicturesDirectory(const char* xdg_pictures_dir, const char* xdg_config_home,
                              const char* home);

// Makes `dir` (and the directories above it) when missing and makes it the current directory, so
// that every file the game opens by its bare name lands there.
bool EnterDataDirectory(const std::string& dir, std::string& error);

// Why a file named on the command line (--record) could not be opened for writing, or an empty
// text when it could: it is a file that may be written, or a new name in a directory that exists
// and may be written. Nothing is made or changed, so that the whole command line can be checked
// before the program makes anything.
std::string WriteRefusal(const std::string& path);

}  // namespace qv
