/*
 * Finds the directories for the game's files and pictures from environment values handed in by the
 * caller, and prepares or tests places on disk. Only EnterDataDirectory changes anything: it makes
 * directories and moves the whole process into one. WriteRefusal judges a relative path from the
 * current directory, so its answer depends on whether it is called before or after that move.
 */
#include "app/data_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <string>
#include <system_error>

namespace qv {

std::string UserDataDirectory(const char* xdg_data_home, const char* home, std::string& error) {
  if (xdg_data_home != nullptr && xdg_data_home[0] == '/') {
    return (std::filesystem::path(xdg_data_home) / "quorvinta").string();
  }
  if (home != nullptr && home[0] == '/') {
    return (std::filesystem::path(home) / ".local/share/quorvinta").string();
  }
  error = "no data directory: neither XDG_DATA_HOME nor HOME is an absolute path";
  return {};
}

namespace {

// The value of the XDG_PICTURES_DIR line of a user-dirs.dirs text, as xdg-user-dirs writes it:
// XDG_PICTURES_DIR="$HOME/Pictures" or an absolute path in double quotes, a backslash taking the
// next character as it is. The last such line counts; an empty text when there is none.
std::string UserDirsPictures(std::istream& in, const std::string& home) {
  const std::string key = "XDG_PICTURES_DIR=\"";
  std::string found, line;
  while (std::getline(in, line)) {
    const std::size_t start = line.find_first_not_of(" \t");
    // The key must be the first thing after the blanks, which leaves out lines commented with "#".
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string value;
    bool closed = false;
    for (std::size_t i = start + key.size(); i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        value += line[++i];
      } else if (line[i] == '"') {
        closed = true;
        break;
      } else {
        value += line[i];
      }
    }
    // A line that is passed over, here or below, leaves an earlier good one in `found`.
    if (!closed) continue;
    // "$HOME" counts only as a whole name: with home "/home/u", "$HOME/Pictures" becomes
    // "/home/u/Pictures", while "$HOMES/x" stays as it is and is then refused as not absolute.
    if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
      if (home.empty()) continue;
      value = home + value.substr(5);
    }
    if (!value.empty() && value[0] == '/') found = value;
  }
  return found;
}

}  // namespace

std::string PicturesDirectory(const char* xdg_pictures_dir, const char* xdg_config_home,
                              const char* home) {
  if (xdg_pictures_dir != nullptr && xdg_pictures_dir[0] == '/') return xdg_pictures_dir;
  // A relative HOME is treated like an unset one from here on.
  const std::string home_dir = home != nullptr && home[0] == '/' ? home : "";
  std::filesystem::path config;
  if (xdg_config_home != nullptr && xdg_config_home[0] == '/') {
    config = xdg_config_home;
  } else if (!home_dir.empty()) {
    config = std::filesystem::path(home_dir) / ".config";
  }
  if (!config.empty()) {
    // A file that cannot be opened simply yields no lines, and the search goes on to ~/Pictures.
    std::ifstream in(config / "user-dirs.dirs");
    const std::string dir = UserDirsPictures(in, home_dir);
    if (!dir.empty()) return dir;
  }
  if (home_dir.empty()) return {};
  return (std::filesystem::path(home_dir) / "Pictures").string();
}

// A directory that already exists is no error. If entering fails, the directories just made stay
// and the current one is unchanged.
bool EnterDataDirectory(const std::string& dir, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    error = "cannot make the data directory " + dir + ": " + ec.message();
    return false;
  }
  if (::chdir(dir.c_str()) != 0) {
    error = "cannot enter the data directory " + dir + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

std::string WriteRefusal(const std::string& path) {
  if (path.empty()) return std::strerror(ENOENT);  // as open() says
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
    if (::access(path.c_str(), W_OK) != 0) return std::strerror(errno);
    return {};
  }
  // Only a missing name may still be created; other failures, such as a path leading through a
  // plain file, are the answer themselves.
  if (errno != ENOENT) return std::strerror(errno);
  // A new file: its directory must be there, and take a new name.
  std::filesystem::path dir = std::filesystem::path(path).parent_path();
  // A bare name like "game.txt" has no parent part, and stat() would fail on an empty path.
  if (dir.empty()) dir = ".";
  if (::stat(dir.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return std::strerror(ENOTDIR);
  // Creating a file takes search permission on the directory as well as write permission.
  if (::access(dir.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
  return {};
}

}  // namespace qv
