#pragma once
// The connection to an MQTT broker that remote play talks through: a machine service, as files
// are, behind a small interface. The program is one thread: it waits on the connection's
// descriptor beside the window's events and calls Service() when the descriptor is ready or the
// deadline has come; nothing here sleeps, waits for the network or starts a thread (but for the
// system's lookup of a host name, as each attempt begins). Payloads are bytes; nothing here
// writes a payload, a user name or a password anywhere.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/waitable.h"

namespace qv {

// Where the broker is: mqtt://host[:port] (1883) or mqtts://host[:port] (8883, TLS). An IPv6
// host is written in brackets.
struct BrokerAddress {
  bool tls = false;
  std::string host;
  int port = 0;
  std::string path;  // a WebSocket's, "/..." or empty
};
std::optional<BrokerAddress> ParseBrokerUrl(std::string_view url);
// Where a browser finds the broker: its WebSocket listener at ws://host[:port][/path] (80) or
// wss://host[:port][/path] (443, TLS).
std::optional<BrokerAddress> ParseWebSocketBrokerUrl(std::string_view url);

struct BrokerCredentials {
  std::string user;
  std::string password;
};

// The credentials named by the environment, never by the command line, which every user of the
// machine can read: the user name in QV_REMOTE_USER, the password in QV_REMOTE_PASSWORD, or the
// first line of the file that QV_REMOTE_PASSWORD_FILE names. No variables: no credentials. An
// unreadable file or a password without a user name is an error, as `error` says.
struct CredentialsResult {
  std::optional<BrokerCredentials> credentials;
  std::string error;
};
CredentialsResult BrokerCredentialsFromEnvironment();

enum class BrokerState {
  kConnecting,   // the first attempt is under way
  kConnected,    // the broker took the connection; subscriptions are in place
  kRetrying,     // the connection was lost; it is tried again with backoff
  kUnreachable,  // no connection has been made yet; it is tried again with backoff
  kRefused,      // the broker refused (user name, password, certificate): not tried again
  kClosed,       // Close() was called
};

struct BrokerStatus {
  BrokerState state = BrokerState::kConnecting;
  std::string reason;       // why it is not connected, for the status line; empty when it is
  int failures = 0;         // attempts failed since the last connection
  bool subscribed = false;  // connected, and the broker has answered every subscription
  int connections = 0;      // connections made so far: each reconnection counts one more
};

// The delay before attempt `failures` + 1 after `failures` failed ones: 0.5 s doubling to 8 s.
std::int64_t RetryDelayMs(int failures);

struct BrokerMessage {
  std::string topic;
  std::string payload;
  bool retained = false;
};

struct BrokerOptions {
  std::string url;
  std::string ca_file;  // for mqtts: the certificate authority to trust; empty: the system's
  std::optional<BrokerCredentials> credentials;
  std::string will_topic;  // empty: no last will
  std::string will_payload;
  int keep_alive_seconds = 10;
};

class BrokerConnection : public Waitable {
 public:
  virtual BrokerStatus Status() const = 0;
  // Subscribes at QoS 1 now if connected, and again after every reconnection.
  virtual void Subscribe(const std::string& topic) = 0;
  // Publishes at QoS 1. While the connection is down the message waits and goes out once it is
  // back. False for a message the library would not take at all.
  virtual bool Publish(const std::string& topic, std::string_view payload, bool retain) = 0;
  // The messages received since the last call, in the order they came.
  virtual std::vector<BrokerMessage> TakeReceived() = 0;

  // As a Waitable: the descriptor is -1 between attempts, the deadline is the keep-alive's or the
  // next attempt's, and Service() reads and writes what the descriptor allows, keeps the
  // connection alive and makes the next attempt when it is due, on the program's own clock.
  // Leaves with a DISCONNECT, so that the broker does not send the last will.
  virtual void Close() = 0;
};

struct BrokerConnectResult {
  std::unique_ptr<BrokerConnection> connection;
  std::string error;  // when there is no connection: a bad address, CA file or credentials
};
// Starts the first attempt; `now_ms` is the program's clock.
BrokerConnectResult ConnectToBroker(const BrokerOptions& options, std::int64_t now_ms);

}  // namespace qv
