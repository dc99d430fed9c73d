#include "app/data_directory.h"

#include <sys/stat.h>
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
  if (errno != ENOENT) return std::strerror(errno);
  // A new file: its directory must be there, and take a new name.
  std::filesystem::path dir = std::filesystem::path(path).parent_path();
  if (dir.empty()) dir = ".";
  if (::stat(dir.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return std::strerror(ENOTDIR);
  if (::access(dir.c_str(), W_OK | X_OK) != 0) return std::strerror(errno);
  return {};
}

}  // namespace qv
