/*
 * Drives many two-sided games through one broker from a single poll loop and measures how long
 * each move takes to cross. Run raises the descriptor limit, builds the games, connects both sides
 * of each, plays, and then counts. While playing, Play publishes the moves that are due and Serve
 * passes arrivals to Receive, which checks a move and schedules the reply, so a game advances only
 * when its last move has come through. Both sides of a game share one Game record, which is how a
 * receipt is matched with its publish time.
 */
#include "tools/remote_load/remote_load.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>

#include "platform/mqtt_connection.h"
#include "remote/game_code.h"
#include "remote/remote_crypto.h"
#include "remote/remote_message.h"

namespace qv::remote_load {

// A const array at namespace scope would be local to this file; the extern declaration in the
// header gives it external linkage.
const char kUsage[] =
    "usage: quorvinta-remote-load --broker=URL --games=N --moves=M [--rate=R] [--timeout=S]\n"
    "                             [--broker-pid=PID] [--nodelay] [--both-topics]\n"
    "  Plays N remote games at once through the broker at URL (mqtt://HOST[:PORT] or\n"
    "  mqtts://HOST[:PORT]): each game is two connections, host and guest, on the game's\n"
    "  topics quorvinta/1/<id>/h and /g, each subscribed to the other's, which publish M moves\n"
    "  in turn at QoS 1, every one a move message of the protocol with its MAC, read back by\n"
    "  the receiver and checked. The game ids and session keys are random bytes, not derived\n"
    "  from game codes through PBKDF2 and a key exchange, so that a thousand games start at\n"
    "  once: the broker sees the same kind of bytes either way.\n"
    "  --broker=URL     the broker; a user name and password come from QV_REMOTE_USER and\n"
    "                   QV_REMOTE_PASSWORD or QV_REMOTE_PASSWORD_FILE, as for the game\n"
    "  --games=N        games at once (two connections each: the descriptor limit is raised\n"
    "                   to its hard limit, ulimit -Hn)\n"
    "  --moves=M        moves of each game\n"
    "  --rate=R         moves per second of each game (default: each move as soon as the one\n"
    "                   before it has arrived)\n"
    "  --timeout=S      seconds a move may take before it counts as lost (default 5)\n"
    "  --broker-pid=PID also the broker's CPU time while the moves are played\n"
    "  --both-topics    each side subscribes to its own topic as well, as the game does (for its\n"
    "                   retained state), so that the broker sends every move back to its sender\n"
    "  --nodelay        sends at once (TCP_NODELAY), where the game's connection, as libmosquitto\n"
    "                   leaves it, lets a move wait for the acknowledgement of what went before\n"
    "  --help           this text\n"
    "Prints the moves per second, the latency of a move from publish to receipt (p50, p99,\n"
    "max), the moves lost and doubled, the CPU time used and the time spent waiting for a core\n"
    "(by the tool, and by the broker with --broker-pid). Exit status 0 when every move arrived\n"
    "exactly once, 1 otherwise, 2 for options it cannot use.\n";

namespace {

// Enough for the turn numbers the messages allow and for the tables kept per move.
constexpr int kMaxGames = 100000;
constexpr int kMaxMoves = 1000000;
// Bounds the memory: each move takes 8 bytes in published_us, 1 in seen and 8 more in latencies_us
// once received, so 100000000 moves come to at least 1.7 GB. With 100000 games it leaves 1000
// moves for each.
constexpr std::int64_t kMaxTotalMoves = 100000000;
// Connections being made at once: a broker's listen queue is short, and a connection it drops
// is tried again only after a second of backoff.
constexpr std::size_t kConnectingAtOnce = 64;
// Descriptors beyond the connections: the standard three, the broker's /proc file, spares.
constexpr int kSpareDescriptors = 16;
// The longest single wait, so that Connect and Play look at their timeouts again at least about
// once a second even when nothing arrives.
constexpr std::int64_t kLongestWaitUs = 1000000;

std::optional<long long> ReadInteger(std::string_view text, long long low, long long high) {
  // At most 12 digits keeps the sum below 10^12, so value cannot overflow before the range is
  // checked. Signs and blanks are refused in the loop.
  if (text.empty() || text.size() > 12) return std::nullopt;
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::optional<double> ReadPositive(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it cannot use, so end must have reached the end of the
  // text: "5s" is refused, "1e3" is read as 1000. The isfinite test is for "inf" and "nan", which
  // strtod accepts.
  if (end != text.c_str() + text.size() || !std::isfinite(value) || value <= 0 || value > 1e6) {
    return std::nullopt;
  }
  return value;
}

// Monotonic, so that setting the system's clock during a run changes neither latencies nor
// timeouts. The connections get the same clock divided down to milliseconds.
std::int64_t NowUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// User and system time of the whole process, all its threads included; Play takes the difference
// of two readings.
double OwnCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Lets the process hold `needed` descriptors if its hard limit allows; false when it does not.
bool RaiseDescriptorLimit(rlim_t needed, rlim_t& limit) {
  rlimit rl{};
  if (getrlimit(RLIMIT_NOFILE, &rl) != 0) return false;
  if (rl.rlim_cur < needed) {
    // Only the soft limit is raised, and no further than the hard one: with 1024 soft and 4096
    // hard, a need of 2016 gives 2016, while a need of 20016 gives 4096 and the function returns
    // false.
    rl.rlim_cur = std::min(rl.rlim_max, std::max(needed, rl.rlim_cur));
    setrlimit(RLIMIT_NOFILE, &rl);
    // Read back rather than assumed, so that limit and the return value tell what is in force even
    // if setrlimit failed.
    getrlimit(RLIMIT_NOFILE, &rl);
  }
  limit = rl.rlim_cur;
  return rl.rlim_cur >= needed;
}

template <std::size_t N>
std::array<std::uint8_t, N> RandomBytes() {
  std::array<std::uint8_t, N> bytes{};
  std::size_t got = 0;
  // getrandom may return fewer bytes than were asked for, so the rest is requested until the array
  // is full.
  while (got < N) {
    const ssize_t n = getrandom(bytes.data() + got, N - got, 0);
    if (n <= 0) std::abort();  // the system's random source never fails once it has started
    got += static_cast<std::size_t>(n);
  }
  return bytes;
}

// A cell of the board for each turn, so that the receiver can check the move it read: x 1..15,
// y 1..19 with x + y odd, level 1..3.
CellRef CellFor(int turn) {
  const int x = 1 + (turn * 7) % 15;
  int y = 1 + (turn * 5) % 19;
  // Moves y by one when x + y is even, down from 19 so as to stay on the board. Turn 0 gives x 1,
  // y 1 and so y 2; turn 15 gives x 1, y 19 and so y 18.
  if ((x + y) % 2 == 0) y = y == 19 ? 18 : y + 1;
  return {x, y, 1 + turn % 3};
}

// The host has the even turns and the guest the odd ones. Publish picks the sender by this and
// Receive checks the topic's side against it.
Side Mover(int turn) { return turn % 2 == 0 ? Side::kHost : Side::kGuest; }

// The state of both sides of one game. The next turn is published only after the one before it has
// arrived, so next_turn - arrived is either 0 or 1, and due_us is -1 whenever a move is on its
// way.
struct Game {
  std::string id;
  Key32 session_key{};
  std::int64_t start_us = 0;  // when its first move is due
  int next_turn = 0;          // the next turn to publish
  std::int64_t due_us = -1;   // when next_turn is published; -1 while the other side's is awaited
  int arrived = 0;            // turns received
  std::vector<std::int64_t> published_us;  // per turn; -1 not yet
  std::vector<std::uint8_t> seen;          // per turn, 1 once it has been received
};

// One side's connection. Clients stand in pairs in the order of the games, host first, and
// ClientOf relies on that order.
struct Client {
  std::unique_ptr<BrokerConnection> connection;
  int game = 0;
  Side side = Side::kHost;
  std::string own_topic;
  int nodelay_fd = -1;  // the socket TCP_NODELAY was set on (--nodelay)
};

// Good for one run only: the counters in result_ are added to and never reset. It keeps a
// reference to the options, which must outlive it.
class LoadRun {
 public:
  explicit LoadRun(const LoadOptions& options) : options_(options) {}

  LoadResult Run() {
    // Two connections a game and the spares: 1000 games need 2016 descriptors. Checked before any
    // connection is made, so that too low a limit is reported as such and not as failing
    // connections.
    const rlim_t needed = static_cast<rlim_t>(options_.games) * 2 + kSpareDescriptors;
    rlim_t limit = 0;
    if (!RaiseDescriptorLimit(needed, limit)) {
      result_.error = std::to_string(options_.games) + " games need " + std::to_string(needed) +
                      " descriptors, and the limit is " + std::to_string(limit) +
                      " (ulimit -n, ulimit -Hn)";
      return result_;
    }
    CredentialsResult credentials = BrokerCredentialsFromEnvironment();
    if (!credentials.error.empty()) {
      result_.error = credentials.error;
      return result_;
    }
    credentials_ = std::move(credentials.credentials);
    result_.expected = static_cast<std::int64_t>(options_.games) * options_.moves;
    MakeGames();
    // After a failure the clients not yet started still have a null connection, so the Close loop
    // below must not be reached.
    if (!Connect()) return result_;
    Play();
    Count();
    for (Client& client : clients_) client.connection->Close();
    return result_;
  }

 private:
  void MakeGames() {
    games_.resize(static_cast<std::size_t>(options_.games));
    for (Game& game : games_) {
      game.id = Hex(RandomBytes<16>());
      game.session_key = RandomBytes<32>();
      // Both tables get one entry for each turn up front, which lets Publish and Receive index
      // them by turn number without growing them.
      game.published_us.assign(static_cast<std::size_t>(options_.moves), -1);
      game.seen.assign(static_cast<std::size_t>(options_.moves), 0);
    }
    clients_.resize(games_.size() * 2);
    for (std::size_t i = 0; i < clients_.size(); ++i) {
      clients_[i].game = static_cast<int>(i / 2);
      clients_[i].side = i % 2 == 0 ? Side::kHost : Side::kGuest;
      clients_[i].own_topic = GameTopic(games_[i / 2].id, clients_[i].side);
    }
  }

  Client& ClientOf(int game, Side side) {
    // Host at 2 * game, guest just after it: the guest of game 3 is client 7.
    return clients_[static_cast<std::size_t>(game) * 2 + (side == Side::kGuest ? 1 : 0)];
  }

  // Makes every connection, a few at a time, and waits until each has its subscription. False
  // (and the error) when one is refused or none gets further within the timeout.
  bool Connect() {
    const std::int64_t begin = NowUs();
    std::int64_t progress_us = begin;
    std::size_t started = 0;
    std::size_t ready = 0;
    while (ready < clients_.size()) {
      const std::int64_t now = NowUs();
      // Starts new connections only while fewer than kConnectingAtOnce are unfinished. With 100
      // started and 40 ready, 60 are pending and 4 more may start.
      while (started < clients_.size() && started - ready < kConnectingAtOnce) {
        Client& client = clients_[started];
        BrokerOptions broker;
        broker.url = options_.broker;
        broker.credentials = credentials_;
        BrokerConnectResult connected = ConnectToBroker(broker, now / 1000);
        if (!connected.connection) {
          result_.error = connected.error;
          return false;
        }
        client.connection = std::move(connected.connection);
        // Each side listens on the other's topic, since its opponent publishes there; its own
        // topic is added only for --both-topics.
        const Side other = client.side == Side::kHost ? Side::kGuest : Side::kHost;
        client.connection->Subscribe(
            GameTopic(games_[static_cast<std::size_t>(client.game)].id, other));
        if (options_.both_topics) client.connection->Subscribe(client.own_topic);
        ++started;
      }
      // Only the first `started` clients have a connection, and Serve dereferences each one it is
      // given.
      Serve(started, now + kLongestWaitUs);
      // Counted afresh on every pass, so a connection that loses its subscription before the rest
      // are ready is no longer counted as ready.
      std::size_t now_ready = 0;
      std::string reason;
      for (std::size_t i = 0; i < started; ++i) {
        const BrokerStatus status = clients_[i].connection->Status();
        if (status.subscribed) ++now_ready;
        if (status.state == BrokerState::kRefused) {
          result_.error = status.reason;
          return false;
        }
        if (!status.reason.empty()) reason = status.reason;
      }
      // The timeout runs from the last rise in the ready count, not from the start: many
      // connections may take far longer than timeout_s in all, as long as more of them keep
      // getting ready.
      if (now_ready > ready) progress_us = NowUs();
      ready = now_ready;
      if (NowUs() - progress_us > Us(options_.timeout_s)) {
        result_.error = std::to_string(clients_.size() - ready) + " of " +
                        std::to_string(clients_.size()) + " connections were not made" +
                        (reason.empty() ? std::string() : ": " + reason);
        return false;
      }
    }
    result_.connect_s = static_cast<double>(NowUs() - begin) / 1e6;
    return true;
  }

  static std::optional<double> Difference(std::optional<double> begin, std::optional<double> end) {
    // A reading missing at either end leaves the figure empty, and Summary then omits its line
    // instead of printing a misleading 0.
    if (!begin || !end) return std::nullopt;
    return *end - *begin;
  }

  static std::int64_t Us(double seconds) { return static_cast<std::int64_t>(seconds * 1e6); }

  // Each game's first move is due at once, or, at a rate, at a random point of its first
  // interval, so that the games' moves do not all fall in the same instant.
  void Play() {
    const std::int64_t begin = NowUs();
    // Microseconds between the moves of one game: a rate of 2 gives 500000. At 0 there is no pace,
    // and a reply is due as soon as the move before it arrives.
    interval_us_ = options_.rate > 0 ? Us(1.0 / options_.rate) : 0;
    for (Game& game : games_) {
      std::uint64_t offset = 0;
      if (interval_us_ > 0) {
        for (std::uint8_t byte : RandomBytes<8>()) offset = offset << 8 | byte;
        offset %= static_cast<std::uint64_t>(interval_us_);
      }
      game.start_us = begin + static_cast<std::int64_t>(offset);
      game.due_us = game.start_us;
    }
    // The starting readings are taken after all connections are up, so the cost of connecting is
    // not part of the CPU and waiting figures.
    cpu_begin_ = OwnCpuSeconds();
    tool_wait_begin_ = ProcessWaitSeconds(getpid());
    if (options_.broker_pid > 0) {
      broker_cpu_begin_ = ProcessCpuSeconds(options_.broker_pid);
      broker_wait_begin_ = ProcessWaitSeconds(options_.broker_pid);
    }
    first_publish_us_ = -1;
    last_receipt_us_ = begin;
    const std::int64_t timeout_us = Us(options_.timeout_s);
    while (true) {
      const std::int64_t now = NowUs();
      // The wake time starts at the longest wait and is drawn in by each unfinished game to its
      // next due move or to the moment its pending move counts as lost.
      std::int64_t wake = now + kLongestWaitUs;
      bool waiting = false;  // a game is still to finish, and not stalled
      for (std::size_t g = 0; g < games_.size(); ++g) {
        Game& game = games_[g];
        if (game.arrived == options_.moves) continue;
        // Publish sets due_us to -1, so a move sent here goes on to the else branch in the same
        // pass and its loss deadline is counted at once.
        if (game.due_us >= 0 && game.due_us <= now) Publish(static_cast<int>(g));
        if (game.due_us >= 0) {
          wake = std::min(wake, game.due_us);
          waiting = true;
        } else {
          // A due_us of -1 means that at least one move has been published, so next_turn - 1 is a
          // valid index, that of the move being awaited.
          const std::int64_t lost_at =
              game.published_us[static_cast<std::size_t>(game.next_turn - 1)] + timeout_us;
          // A game past this deadline no longer keeps the loop going. If its move still arrives
          // while other games are being played, Receive counts it and the game goes on.
          if (lost_at > now) {
            wake = std::min(wake, lost_at);
            waiting = true;
          }
        }
      }
      if (!waiting) break;
      Serve(clients_.size(), wake);
    }
    result_.tool_cpu_s = OwnCpuSeconds() - cpu_begin_;
    if (broker_cpu_begin_) {
      const std::optional<double> end = ProcessCpuSeconds(options_.broker_pid);
      if (end) result_.broker_cpu_s = *end - *broker_cpu_begin_;
    }
    result_.tool_wait_s = Difference(tool_wait_begin_, ProcessWaitSeconds(getpid()));
    if (options_.broker_pid > 0) {
      result_.broker_wait_s =
          Difference(broker_wait_begin_, ProcessWaitSeconds(options_.broker_pid));
    }
    if (first_publish_us_ >= 0) {
      result_.seconds = static_cast<double>(last_receipt_us_ - first_publish_us_) / 1e6;
    }
  }

  // Sends the game's next turn on behalf of the side whose turn it is. The caller makes sure that
  // the move is due; due_us is set only while turns remain, so next_turn is within the tables.
  void Publish(int g) {
    Game& game = games_[static_cast<std::size_t>(g)];
    RemoteMessage move;
    move.kind = MessageKind::kMove;
    move.side = Mover(game.next_turn);
    move.turn = game.next_turn;
    move.gen = 0;
    move.cell = CellFor(game.next_turn);
    const std::string bytes = FormatMessage(move, game.session_key);
    Client& client = ClientOf(g, move.side);
    // Taken after the message is formatted, so the latency leaves out that work but includes any
    // time the bytes wait in the connection.
    const std::int64_t now = NowUs();
    game.published_us[static_cast<std::size_t>(game.next_turn)] = now;
    if (first_publish_us_ < 0) first_publish_us_ = now;
    client.connection->Publish(client.own_topic, bytes, false);
    ++game.next_turn;
    game.due_us = -1;
  }

  // Waits on the first `count` connections until one is ready or `wake_us` comes, and serves
  // those that are ready or whose deadline has come.
  void Serve(std::size_t count, std::int64_t wake_us) {
    fds_.clear();
    polled_.clear();
    std::int64_t now_ms = NowUs() / 1000;
    // Rounded up, since a wait that ended a fraction of a millisecond early would make the caller
    // spin until the move is due: 1500300 us becomes 1501 ms, not 1500.
    std::int64_t wake_ms = (wake_us + 999) / 1000;
    for (std::size_t i = 0; i < count; ++i) {
      const BrokerConnection& connection = *clients_[i].connection;
      const std::int64_t deadline = connection.DeadlineMs();
      // A connection's own deadline can end the wait before the caller's wake time; a negative one
      // means it has none.
      if (deadline >= 0) wake_ms = std::min(wake_ms, deadline);
      const int fd = connection.Descriptor();
      // A connection without a descriptor is left out of the poll but can still be served below
      // when its deadline comes.
      if (fd < 0) continue;
      // Remembering the descriptor saves a setsockopt call on every pass; a connection that turns
      // up with a different descriptor has the option set again.
      if (options_.nodelay && clients_[i].nodelay_fd != fd) {
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        clients_[i].nodelay_fd = fd;
      }
      fds_.push_back({fd, static_cast<short>(POLLIN | (connection.WantsWrite() ? POLLOUT : 0)), 0});
      // Clients without a descriptor are skipped, so positions in fds_ and clients_ can differ;
      // polled_ maps one to the other.
      polled_.push_back(i);
    }
    // A wake time already past gives 0, which makes poll look and return at once.
    const int timeout = static_cast<int>(std::clamp<std::int64_t>(wake_ms - now_ms, 0, 1000));
    const int ready = poll(fds_.data(), fds_.size(), timeout);
    ready_.assign(count, 0);
    if (ready > 0) {
      for (std::size_t k = 0; k < fds_.size(); ++k) {
        if (fds_[k].revents != 0) ready_[polled_[k]] = 1;
      }
    }
    // Read again because poll may have slept for up to a second, and the deadlines must be
    // compared with the present time.
    now_ms = NowUs() / 1000;
    for (std::size_t i = 0; i < count; ++i) {
      BrokerConnection& connection = *clients_[i].connection;
      const std::int64_t deadline = connection.DeadlineMs();
      if (ready_[i] == 0 && (deadline < 0 || deadline > now_ms)) continue;
      connection.Service(now_ms);
      const std::vector<BrokerMessage> messages = connection.TakeReceived();
      if (messages.empty()) continue;
      // One receipt time for all the messages taken from this connection together, read before any
      // of them is checked, so that checking does not add to their latency.
      const std::int64_t now = NowUs();
      for (const BrokerMessage& message : messages) Receive(clients_[i], message, now);
    }
  }

  // Sorts a message into refused, echo, doubled or received. Only a first valid receipt changes
  // the game, and only that can schedule the next turn.
  void Receive(const Client& client, const BrokerMessage& message, std::int64_t now) {
    Game& game = games_[static_cast<std::size_t>(client.game)];
    const std::optional<Side> side = TopicSide(message.topic, game.id);
    if (!side || (*side == client.side && !options_.both_topics)) {
      ++result_.refused;
      return;
    }
    const ReadResult read =
        ReadMessage(message.payload, *side, [&](MessageKind kind) -> std::optional<Key32> {
          // The games here have only a session key, so for kinds that use the code key no key is
          // offered.
          if (UsesCodeKey(kind)) return std::nullopt;
          return game.session_key;
        });
    if (!read.message) {
      ++result_.refused;
      return;
    }
    // A side's own move, back from the broker: read as the game reads it, and set aside.
    if (*side == client.side) {
      ++result_.echoes;
      return;
    }
    const RemoteMessage& move = *read.message;
    const std::size_t turn = static_cast<std::size_t>(move.turn);
    // A turn below next_turn has been published, so its entry in published_us is set when the
    // latency is taken. The side and the cell are worked out again from the turn number, not
    // remembered.
    if (move.kind != MessageKind::kMove || move.gen != 0 || move.turn >= game.next_turn ||
        Mover(move.turn) != *side || move.cell != CellFor(move.turn)) {
      ++result_.refused;
      return;
    }
    // A repeated delivery stops here, so it adds no second latency and cannot set due_us again for
    // a turn already scheduled or sent.
    if (game.seen[turn] != 0) {
      ++result_.doubled;
      return;
    }
    game.seen[turn] = 1;
    ++game.arrived;
    result_.latencies_us.push_back(now - game.published_us[turn]);
    last_receipt_us_ = std::max(last_receipt_us_, now);
    // The receiver moves next: at once, or when the game's pace says.
    if (move.turn == game.next_turn - 1 && game.next_turn < options_.moves) {
      // The pace is counted from the game's start, not from the last move, so delays do not add
      // up: at 2 moves/s turn 3 is due 1.5 s after the start, or at once if that has passed.
      game.due_us = std::max(now, game.start_us + interval_us_ * game.next_turn);
    }
  }

  // The three sums add up to the expected moves. If turn 3 of 10 never arrives, next_turn is 4 and
  // arrived is 3: 3 received, 1 lost and 6 unplayed.
  void Count() {
    for (const Game& game : games_) {
      result_.received += game.arrived;
      result_.lost += game.next_turn - game.arrived;
      result_.unplayed += options_.moves - game.next_turn;
    }
  }

  const LoadOptions& options_;
  std::optional<BrokerCredentials> credentials_;
  std::vector<Game> games_;
  std::vector<Client> clients_;
  std::vector<pollfd> fds_;
  std::vector<std::size_t> polled_;
  std::vector<std::uint8_t> ready_;
  std::int64_t interval_us_ = 0;
  std::int64_t first_publish_us_ = -1;
  std::int64_t last_receipt_us_ = 0;
  double cpu_begin_ = 0;
  std::optional<double> broker_cpu_begin_;
  std::optional<double> tool_wait_begin_;
  std::optional<double> broker_wait_begin_;
  LoadResult result_;
};

// The nearest-rank percentile of sorted figures, in milliseconds.
double PercentileMs(const std::vector<std::int64_t>& sorted, double fraction) {
  if (sorted.empty()) return 0;
  // The rank counts from 1: for 5 figures and 0.50, ceil(2.5) is 3, the third smallest, at index
  // 2. The clamp keeps the index within the vector for any fraction.
  const auto rank =
      static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
  return static_cast<double>(sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1]) / 1000;
}

}  // namespace

std::optional<LoadOptions> ParseArguments(const std::vector<std::string>& args,
                                          std::string& error) {
  LoadOptions options;
  bool have_games = false;
  bool have_moves = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    // Split at the first '=', so a value may itself contain one.
    if (const std::size_t eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    if (name == "--help") {
      options.help = true;
      // Returns before the checks for required options, so --help works alone; an unusable option
      // before it is still reported first.
      return options;
    }
    const bool known = name == "--broker" || name == "--games" || name == "--moves" ||
                       name == "--rate" || name == "--timeout" || name == "--broker-pid";
    // A switch takes no value: --nodelay=1 does not match here and is reported as an unknown
    // option.
    if (name == "--nodelay" && !value) {
      options.nodelay = true;
      continue;
    }
    if (name == "--both-topics" && !value) {
      options.both_topics = true;
      continue;
    }
    if (!known) {
      error = "unknown option " + args[i];
      return std::nullopt;
    }
    if (!value) {
      if (i + 1 == args.size()) {
        error = name + " needs a value";
        return std::nullopt;
      }
      // The next argument is taken whatever it looks like: in "--games --moves" the text "--moves"
      // becomes the value, and ReadInteger refuses it.
      value = args[++i];
    }
    const auto bad = [&](const char* wanted) {
      error = name + "=" + *value + ": " + wanted;
      return std::nullopt;
    };
    if (name == "--broker") {
      if (!ParseBrokerUrl(*value)) return bad("not a broker address (mqtt://HOST[:PORT])");
      options.broker = *value;
    } else if (name == "--games") {
      const auto n = ReadInteger(*value, 1, kMaxGames);
      if (!n) return bad("not a number of games from 1 to 100000");
      options.games = static_cast<int>(*n);
      have_games = true;
    } else if (name == "--moves") {
      const auto n = ReadInteger(*value, 1, kMaxMoves);
      if (!n) return bad("not a number of moves from 1 to 1000000");
      options.moves = static_cast<int>(*n);
      have_moves = true;
    } else if (name == "--rate") {
      const auto r = ReadPositive(*value);
      if (!r) return bad("not a positive number of moves per second");
      options.rate = *r;
    } else if (name == "--timeout") {
      const auto t = ReadPositive(*value);
      if (!t) return bad("not a positive number of seconds");
      options.timeout_s = *t;
    } else {
      const auto pid = ReadInteger(*value, 1, 1 << 30);
      // Reads the process's CPU time once as a trial, so that a wrong process number is reported
      // before any connection is made.
      if (!pid || !ProcessCpuSeconds(static_cast<int>(*pid))) {
        return bad("no process whose /proc/PID/stat can be read");
      }
      options.broker_pid = static_cast<int>(*pid);
    }
  }
  if (options.broker.empty()) {
    error = "--broker=URL is needed";
  } else if (!have_games) {
    error = "--games=N is needed";
  } else if (!have_moves) {
    // Widened before multiplying: 100000 games of 1000000 moves are each within their own limit,
    // but the product, 10^11, does not fit an int.
    error = "--moves=M is needed";
  } else if (static_cast<std::int64_t>(options.games) * options.moves > kMaxTotalMoves) {
    error = "--games times --moves is over 100000000";
  } else {
    return options;
  }
  return std::nullopt;
}

std::optional<double> ProcessCpuSeconds(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!in || !std::getline(in, stat)) return std::nullopt;
  // The command's name, in parentheses, may hold blanks and parentheses itself: the fields are
  // counted from the last ')'. utime and stime are the 14th and 15th fields, the state the 3rd.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  unsigned long long utime = 0;
  unsigned long long stime = 0;
  // The text after the ')' starts with the state, hence the count from 3. A line that ends before
  // field 15 falls through to nullopt.
  for (int n = 3; n <= 15 && fields >> field; ++n) {
    if (n == 14) utime = std::strtoull(field.c_str(), nullptr, 10);
    if (n == 15) {
      stime = std::strtoull(field.c_str(), nullptr, 10);
      const long ticks = sysconf(_SC_CLK_TCK);
      // The times are in clock ticks: 250 ticks at 100 a second are 2.5 s. 100 is also assumed
      // when sysconf gives no usable figure.
      return static_cast<double>(utime + stime) / static_cast<double>(ticks > 0 ? ticks : 100);
    }
  }
  return std::nullopt;
}

std::optional<double> ProcessWaitSeconds(int pid) {
  // The fields are the time on a core, the time waiting in the run queue (both in ns) and the
  // number of time slices.
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  unsigned long long on_core = 0;
  unsigned long long waiting = 0;
  // Both numbers must be read, or there is no result; a file that could not be opened fails here
  // too.
  if (!(in >> on_core >> waiting)) return std::nullopt;
  return static_cast<double>(waiting) / 1e9;
}

LoadResult RunLoad(const LoadOptions& options) { return LoadRun(options).Run(); }

std::string Summary(const LoadOptions& options, const LoadResult& result) {
  // Sorted in a copy, since the result is const and its latencies are in order of receipt.
  std::vector<std::int64_t> sorted = result.latencies_us;
  std::sort(sorted.begin(), sorted.end());
  const auto line = [](const char* name, const std::string& value) {
    char text[128];
    std::snprintf(text, sizeof text, "%-16s %s\n", name, value.c_str());
    return std::string(text);
  };
  const auto fixed = [](double value, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return std::string(text);
  };
  std::string out;
  out += line("games:", std::to_string(options.games));
  out += line("moves:", std::to_string(result.received) + " of " + std::to_string(result.expected));
  out += line("rate:", options.rate > 0 ? fixed(options.rate, 2) + " moves/s a game" : "flat out");
  out += line("connect s:", fixed(result.connect_s, 2));
  out += line("seconds:", fixed(result.seconds, 2));
  out += line(
      "moves/s:",
      fixed(result.seconds > 0 ? static_cast<double>(result.received) / result.seconds : 0, 1));
  out += line("latency p50 ms:", fixed(PercentileMs(sorted, 0.50), 2));
  out += line("latency p99 ms:", fixed(PercentileMs(sorted, 0.99), 2));
  out += line("latency max ms:", fixed(sorted.empty() ? 0 : sorted.back() / 1000.0, 2));
  out += line("lost:", std::to_string(result.lost));
  out += line("doubled:", std::to_string(result.doubled));
  out += line("unplayed:", std::to_string(result.unplayed));
  out += line("refused:", std::to_string(result.refused));
  if (options.both_topics) out += line("echoes:", std::to_string(result.echoes));
  out += line("tool cpu s:", fixed(result.tool_cpu_s, 2));
  // The optional figures get a line only when they were measured, so a missing line means no
  // reading, not zero.
  if (result.broker_cpu_s) out += line("broker cpu s:", fixed(*result.broker_cpu_s, 2));
  if (result.tool_wait_s) out += line("tool wait s:", fixed(*result.tool_wait_s, 2));
  if (result.broker_wait_s) out += line("broker wait s:", fixed(*result.broker_wait_s, 2));
  return out;
}

}  // namespace qv::remote_load
