#pragma once
// What the tests of the whole program share: a directory of their own to run it in, and the
// bytes of the files it leaves there.

#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/read_all.h"

namespace qv {

// A fresh directory under the system's temporary one, the current directory while it lives so
// that the program's bare file names land in it; at the end the test's own current directory
// comes back and the scratch one goes. The process id keeps runs side by side apart.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(const std::string& name)
      : home_(std::filesystem::current_path()),
        path_(std::filesystem::temp_directory_path() /
              ("qv-" + name + "-" + std::to_string(getpid()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
    std::filesystem::current_path(path_);
  }
  ~ScratchDirectory() {
    std::filesystem::current_path(home_);
    std::filesystem::remove_all(path_);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path home_, path_;
};

}  // namespace qv
