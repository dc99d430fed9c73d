#pragma once
// Whole games between headless runners: the games of remote_plan.h, the runners as processes.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "remote/remote_plan.h"
#include "remote/test_broker.h"
#include "support/read_all.h"

namespace qv::testing {

namespace fs = std::filesystem;

class Runner {
 public:
  Runner(const fs::path& dir, const std::string& script) : dir_(dir) {
    fs::create_directories(dir);
    std::ofstream(dir / "script") << script;
  }
  void Start() {
    std::vector<std::string> args = {QV_HEADLESS, "script"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir_.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, "log", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    ASSERT_EQ(posix_spawn(&pid_, QV_HEADLESS, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
  }
  int Wait() {
    if (pid_ > 0) waitpid(pid_, &status_, 0);
    pid_ = -1;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
  }
  // True once the process has ended, without waiting for it: a test that serves a broker client
  // of its own meanwhile cannot block in Wait(), which then gives the status.
  bool Done() {
    if (pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_) pid_ = -1;
    return pid_ <= 0;
  }
  void Kill() {
    if (pid_ > 0) kill(pid_, SIGKILL);
    Wait();
  }
  ~Runner() { Kill(); }
  std::string File(const std::string& name) const { return ReadAll(dir_ / name); }
  bool Has(const std::string& name) const { return fs::exists(dir_ / name); }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
  pid_t pid_ = -1;
  int status_ = 0;
};

}  // namespace qv::testing
