// What every connection to a broker shares, the browser's as well: the address, the credentials
// and the backoff between attempts.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/broker_bookkeeping.h"
#include "platform/mqtt_connection.h"
#include "platform/secrets.h"

namespace qv {
namespace {

// Turns broker addresses and environment variables into checked values, and carries out the state
// changes of BrokerBookkeeping. Both URL parsers strip the scheme, set its default port and TLS
// flag, then leave the rest to ReadHostAndPort; a failure gives nullopt, so a half-filled address
// never gets out. In the bookkeeping, each change of state sets or clears the reason with it. The
// failure count links the two halves: Failed raises it and takes its delay from RetryDelayMs, and
// MadeConnection sets it back to zero.
constexpr std::int64_t kFirstRetryMs = 500;
constexpr std::int64_t kLastRetryMs = 8000;
// A password file holds a line; anything much longer is no password file.
constexpr std::size_t kPasswordFileLimit = 4096;

// Five digits at most keep the sum within 99999, so it cannot overflow before the range check.
// Refusing a leading zero rules out port 0 as well as forms like "0080".
std::optional<int> ReadPort(std::string_view text) {
  if (text.empty() || text.size() > 5 || text[0] == '0') return std::nullopt;
  int port = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + (c - '0');
  }
  if (port > 65535) return std::nullopt;
  return port;
}

// A variable set to nothing counts as unset, so an empty QV_REMOTE_PASSWORD still lets the
// password file be used.
const char* Getenv(const char* name) {
  const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): one thread
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

}  // namespace

namespace {

// The host and port of an address after its scheme, into `address` (whose port is the scheme's
// until one is given); false for anything else.
bool ReadHostAndPort(std::string_view url, BrokerAddress& address) {
  std::string_view host;
  std::string_view rest;
  if (url.starts_with('[')) {
    // Brackets keep the colons of an IPv6 address apart from the one before the port: "[::1]:1884"
    // gives host "::1" and rest ":1884".
    const std::size_t end = url.find(']');
    if (end == std::string_view::npos) return false;
    host = url.substr(1, end - 1);
    rest = url.substr(end + 1);
  } else {
    const std::size_t colon = url.find(':');
    host = url.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : url.substr(colon);
  }
  if (!rest.empty()) {
    // Only a port may follow the host. A bare trailing colon fails too, as ReadPort refuses empty
    // text.
    if (rest[0] != ':') return false;
    std::optional<int> port = ReadPort(rest.substr(1));
    if (!port) return false;
    address.port = *port;
  }
  // A user name and password in the address would stand on the command line: not taken.
  if (host.empty() || host.find_first_of("/@?#[] \t") != std::string_view::npos) return false;
  address.host = std::string(host);
  return true;
}

}  // namespace

std::optional<BrokerAddress> ParseBrokerUrl(std::string_view url) {
  BrokerAddress address;
  if (url.starts_with("mqtt://")) {
    url.remove_prefix(7);
    address.port = 1883;
  } else if (url.starts_with("mqtts://")) {
    url.remove_prefix(8);
    address.tls = true;
    address.port = 8883;
  } else {
    return std::nullopt;
  }
  if (!ReadHostAndPort(url, address)) return std::nullopt;
  return address;
}

std::optional<BrokerAddress> ParseWebSocketBrokerUrl(std::string_view url) {
  BrokerAddress address;
  if (url.starts_with("ws://")) {
    url.remove_prefix(5);
    address.port = 80;
  } else if (url.starts_with("wss://")) {
    url.remove_prefix(6);
    address.tls = true;
    address.port = 443;
  } else {
    return std::nullopt;
  }
  const std::size_t slash = url.find('/');
  if (slash != std::string_view::npos) {
    address.path = std::string(url.substr(slash));
    url = url.substr(0, slash);
    // A path of plain characters only: no query, no fragment, nothing escaped.
    constexpr std::string_view kPathCharacters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._~-";
    if (address.path.find_first_not_of(kPathCharacters) != std::string::npos) return std::nullopt;
  }
  if (!ReadHostAndPort(url, address)) return std::nullopt;
  return address;
}

CredentialsResult BrokerCredentialsFromEnvironment() {
  const char* user = Getenv("QV_REMOTE_USER");
  const char* password = Getenv("QV_REMOTE_PASSWORD");
  const char* password_file = Getenv("QV_REMOTE_PASSWORD_FILE");
  CredentialsResult result;
  if (user == nullptr && password == nullptr && password_file == nullptr) return result;
  if (user == nullptr) {
    result.error = "a password needs a user name (QV_REMOTE_USER)";
    return result;
  }
  BrokerCredentials credentials;
  credentials.user = user;
  // A password given directly wins over the file, which is then not read.
  if (password != nullptr) {
    credentials.password = password;
  } else if (password_file != nullptr) {
    std::optional<std::string> text = ReadSmallFile(password_file, kPasswordFileLimit);
    if (!text || text->empty()) {
      result.error = "the password file (QV_REMOTE_PASSWORD_FILE) cannot be read";
      return result;
    }
    // Only the first line counts, and a file from an editor with CR LF line ends loses the CR too:
    // "abc\r\n" gives "abc".
    credentials.password = text->substr(0, text->find('\n'));
    if (!credentials.password.empty() && credentials.password.back() == '\r') {
      credentials.password.pop_back();
    }
  }
  result.credentials = std::move(credentials);
  return result;
}

// Doubles from 500 ms: 0 failures give 500, 1 gives 1000, 4 or more give 8000. The loop stops at
// the cap, so a large count cannot overflow the delay.
std::int64_t RetryDelayMs(int failures) {
  std::int64_t delay = kFirstRetryMs;
  for (int i = 0; i < failures && delay < kLastRetryMs; ++i) delay *= 2;
  return std::min(delay, kLastRetryMs);
}

BrokerStatus BrokerBookkeeping::Status() const {
  // With no topics a connection counts as subscribed at once; a topic added later makes this false
  // until its answer is counted.
  const bool subscribed = Connected() && answered_ == topics_.size();
  return {state_, reason_, failures_, subscribed, connections_};
}

bool BrokerBookkeeping::AddTopic(const std::string& topic) {
  if (std::find(topics_.begin(), topics_.end(), topic) != topics_.end()) return false;
  topics_.push_back(topic);
  return true;
}

void BrokerBookkeeping::Hold(const std::string& topic, std::string_view payload, bool retain) {
  waiting_.push_back({topic, std::string(payload), retain});
}

std::vector<BrokerMessage> BrokerBookkeeping::MadeConnection() {
  state_ = BrokerState::kConnected;
  reason_.clear();
  failures_ = 0;
  ++connections_;
  ever_connected_ = true;
  // Answers from an earlier connection must not count towards this one, or Status would report
  // subscriptions not yet made again.
  answered_ = 0;
  // Emptying the list while handing it over keeps held messages from going out again after the
  // next reconnection.
  return std::exchange(waiting_, {});
}

std::int64_t BrokerBookkeeping::Failed(const std::string& why) {
  // After one success, failed attempts to reconnect are also reported as a lost connection.
  if (ever_connected_) {
    state_ = BrokerState::kRetrying;
    reason_ = "the connection to the broker was lost (" + why + ")";
  } else {
    state_ = BrokerState::kUnreachable;
    reason_ = "the broker cannot be reached (" + why + ")";
  }
  // The count before this failure sets the delay, so the first failure waits 500 ms and the second
  // 1000.
  return RetryDelayMs(failures_++);
}

void BrokerBookkeeping::Refused(std::string why) {
  state_ = BrokerState::kRefused;
  reason_ = std::move(why);
}

void BrokerBookkeeping::Closed() {
  state_ = BrokerState::kClosed;
  reason_.clear();
}

}  // namespace qv
