#pragma once
// quorvinta-remote-load: many remote games at once through one broker, each of two connections
// that take turns publishing moves as the game does, to measure what the broker and the network
// add to a move and whether any is lost or comes twice.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv::remote_load {

struct LoadOptions {
  std::string broker;  // mqtt://HOST[:PORT] or mqtts://HOST[:PORT]
  int games = 0;
  int moves = 0;         // moves of each game, the host's and the guest's in turn
  double rate = 0;       // moves per second of each game; 0: each move as soon as it may
  double timeout_s = 5;  // how long a move may be on its way before it counts as lost
  int broker_pid = 0;    // the broker's process, whose CPU time is read; 0: none
  // TCP_NODELAY on every connection's socket: a move goes out at once instead of waiting for
  // the broker to acknowledge the PUBACK sent just before it (Nagle's rule and a delayed ACK).
  bool nodelay = false;
  // Each side subscribes to its own topic too, as the game does for its retained state: the
  // broker then sends every move back to its sender as well.
  bool both_topics = false;
  bool help = false;  // --help: the usage is wanted, and nothing else was read
};

// Reads the command line (without the program name); nullopt and a one-line reason for anything
// it cannot use. An option's value follows '=' or is the next argument (--games=10, --games 10).
std::optional<LoadOptions> ParseArguments(const std::vector<std::string>& args, std::string& error);
extern const char kUsage[];

struct LoadResult {
  std::string error;          // the run could not be made (no connection, descriptors); else empty
  std::int64_t expected = 0;  // games x moves
  std::int64_t received = 0;  // moves that arrived, each counted once
  std::int64_t lost = 0;      // published and not arrived within the timeout
  // Never published: a game waits for the other side's move, so one lost move stalls the rest.
  std::int64_t unplayed = 0;
  std::int64_t doubled = 0;  // a turn that arrived again
  std::int64_t refused = 0;  // not read (ReadMessage refused it) or not a move that was sent
  std::int64_t echoes = 0;   // a side's own moves back from the broker (--both-topics)
  double connect_s = 0;      // until every connection was made and subscribed
  double seconds = 0;        // from the first move published to the last one received
  std::vector<std::int64_t> latencies_us;  // publish to receipt, one per move received
  double tool_cpu_s = 0;                   // while the moves were played
  std::optional<double> broker_cpu_s;      // the same, of --broker-pid
  // The time each was ready to run and waited for a core, on a busy machine a part of every
  // latency.
  std::optional<double> tool_wait_s;
  std::optional<double> broker_wait_s;

  // True when every move arrived exactly once.
  bool Clean() const {
    return error.empty() && received == expected && lost == 0 && unplayed == 0 && doubled == 0 &&
           refused == 0;
  }
};

LoadResult RunLoad(const LoadOptions& options);

// The summary, one "name: value" line a figure.
std::string Summary(const LoadOptions& options, const LoadResult& result);

// The CPU time a process has used (user and system), from /proc/PID/stat; none when that
// cannot be read.
std::optional<double> ProcessCpuSeconds(int pid);
// The time a process has waited for a core while ready to run, from /proc/PID/schedstat; none
// when that cannot be read.
std::optional<double> ProcessWaitSeconds(int pid);

}  // namespace qv::remote_load
