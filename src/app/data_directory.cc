/*
 * Picks an absolute per-user directory from two environment values, then creates a directory and
 * makes it the process's current one. Both functions report failure through `error` and leave it
 * untouched on success.
 */
#include "app/data_directory.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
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

bool EnterDataDirectory(const std::string& dir, std::string& error) {
  std::error_code ec;
  // A directory that already exists leaves `ec` clear, so only a real failure ends here.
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

}  // namespace qv
