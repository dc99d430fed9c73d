#pragma once
// A mosquitto of the test's own on loopback: a scratch directory with its configuration, ports
// found free, and the broker's process, stopped by its pid. A configuration is a text in which
// {PORT} and {PORT2} stand for two free ports and {DIR} for the scratch directory; the broker is
// taken to be up once it accepts connections at the ports its configuration names.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/read_all.h"

extern char** environ;

namespace qv::testing {

// A port nobody listens at now: the system's choice for a socket bound to port 0, closed again.
inline int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("no free loopback port");
  }
  close(fd);
  return ntohs(address.sin_port);
}

inline bool Accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

// Runs a program to its end with its output into `log`; its exit status.
inline int RunProgram(const std::vector<std::string>& args, const std::filesystem::path& log) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class TestBroker {
 public:
  static constexpr const char* kAnonymous =
      "listener {PORT} 127.0.0.1\n"
      "allow_anonymous true\n";

  // The scratch directory is made at once, so that files the configuration names can be put
  // there before Start().
  explicit TestBroker(const std::string& name)
      : dir_(std::filesystem::temp_directory_path() /
             ("qv-broker-" + name + "-" + std::to_string(getpid()))),
        port_(FreeLoopbackPort()),
        port2_(FreeLoopbackPort()) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~TestBroker() {
    Stop(SIGTERM);
    std::filesystem::remove_all(dir_);
  }
  TestBroker(const TestBroker&) = delete;
  TestBroker& operator=(const TestBroker&) = delete;

  // Starts mosquitto with `config` and waits until it takes connections; false when it does
  // not within the timeout.
  bool Start(const std::string& config = kAnonymous) {
    config_ = Substituted(config);
    wait_for_port2_ = config.find("{PORT2}") != std::string::npos;
    return Launch();
  }
  // Starts it again after Kill(), with the same configuration on the same ports.
  bool Restart() { return Launch(); }

  // Ends the broker at once, as a crash would: no client hears a goodbye.
  void Kill() { Stop(SIGKILL); }

  int port() const { return port_; }
  int port2() const { return port2_; }
  const std::filesystem::path& dir() const { return dir_; }
  std::string Url() const { return "mqtt://127.0.0.1:" + std::to_string(port_); }
  std::string Log() const { return ReadAll(dir_ / "mosquitto.log"); }

 private:
  bool Launch() {
    {
      std::ofstream out(dir_ / "mosquitto.conf");
      out << config_ << "persistence false\n";
      // Started as root, mosquitto would become the user "mosquitto", who cannot read the
      // scratch directory.
      if (geteuid() == 0) out << "user root\n";
    }
    std::vector<std::string> args = {"mosquitto", "-c", (dir_ / "mosquitto.conf").string()};
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (dir_ / "mosquitto.log").c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int rc = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      pid_ = -1;
      return false;
    }
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!Accepts(port_) || (wait_for_port2_ && !Accepts(port2_))) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      if (std::chrono::steady_clock::now() > give_up) return false;
      poll(nullptr, 0, 10);
    }
    return true;
  }

  std::string Substituted(std::string text) const {
    for (const auto& [key, value] :
         {std::pair<std::string, std::string>{"{PORT}", std::to_string(port_)},
          {"{PORT2}", std::to_string(port2_)},
          {"{DIR}", dir_.string()}}) {
      for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
        text.replace(at, key.size(), value);
      }
    }
    return text;
  }

  void Stop(int signal) {
    if (pid_ <= 0) return;
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  std::filesystem::path dir_;
  int port_;
  int port2_;
  std::string config_;
  bool wait_for_port2_ = false;  // listeners open one after the other
  pid_t pid_ = -1;
};

}  // namespace qv::testing
