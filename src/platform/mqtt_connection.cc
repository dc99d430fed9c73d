#include "platform/mqtt_connection.h"

#include <mosquitto.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/broker_bookkeeping.h"

namespace qv {
namespace {

// An attempt that has had no answer by then counts as failed (a broker behind a firewall that
// drops packets would otherwise keep the first attempt waiting for the system's two minutes).
constexpr std::int64_t kAttemptTimeoutMs = 10000;
// How often a quiet connection is serviced, so that the library sends its keep-alive pings.
constexpr std::int64_t kQuietServiceMs = 1000;
constexpr int kQos = 1;
// The largest payload MQTT can carry.
constexpr std::size_t kMaxPayload = 268435455;

void InitLibraryOnce() {
  static const bool kInitialised = [] {
    mosquitto_lib_init();
    return true;
  }();
  (void)kInitialised;
}

class MosquittoConnection final : public BrokerConnection {
 public:
  MosquittoConnection(mosquitto* client, BrokerAddress address, int keep_alive)
      : client_(client), address_(std::move(address)), keep_alive_(keep_alive) {
    mosquitto_connect_callback_set(client_, &OnConnect);
    mosquitto_disconnect_callback_set(client_, &OnDisconnect);
    mosquitto_message_callback_set(client_, &OnMessage);
    mosquitto_subscribe_callback_set(client_, &OnSubscribe);
  }
  ~MosquittoConnection() override {
    Close();
    mosquitto_destroy(client_);
  }
  MosquittoConnection(const MosquittoConnection&) = delete;
  MosquittoConnection& operator=(const MosquittoConnection&) = delete;

  void Start(std::int64_t now_ms) {
    now_ms_ = now_ms;
    Attempt();
  }

  BrokerStatus Status() const override { return book_.Status(); }

  void Subscribe(const std::string& topic) override {
    if (book_.AddTopic(topic) && book_.Connected()) {
      mosquitto_subscribe(client_, nullptr, topic.c_str(), kQos);
    }
  }

  bool Publish(const std::string& topic, std::string_view payload, bool retain) override {
    if (book_.Over()) return false;
    if (mosquitto_pub_topic_check(topic.c_str()) != MOSQ_ERR_SUCCESS) return false;
    if (payload.size() > kMaxPayload) return false;
    if (!book_.Connected()) {
      book_.Hold(topic, payload, retain);
      return true;
    }
    return Send(topic, payload, retain);
  }

  std::vector<BrokerMessage> TakeReceived() override { return std::exchange(received_, {}); }

  int Descriptor() const override { return Active() ? mosquitto_socket(client_) : -1; }

  bool WantsWrite() const override {
    return Active() && mosquitto_socket(client_) >= 0 && mosquitto_want_write(client_);
  }

  std::int64_t DeadlineMs() const override {
    if (book_.Over()) return -1;
    if (retry_at_ms_ >= 0) return retry_at_ms_;
    std::int64_t deadline = now_ms_ + kQuietServiceMs;
    if (attempt_deadline_ms_ >= 0) deadline = std::min(deadline, attempt_deadline_ms_);
    return deadline;
  }

  void Service(std::int64_t now_ms) override {
    now_ms_ = now_ms;
    if (book_.Over()) return;
    if (retry_at_ms_ >= 0) {
      if (now_ms_ < retry_at_ms_) return;
      Attempt();
      if (!Active()) return;
    }
    const int fd = mosquitto_socket(client_);
    if (fd < 0) return Failed(MOSQ_ERR_NO_CONN);
    pollfd ready{fd, static_cast<short>(POLLIN | (mosquitto_want_write(client_) ? POLLOUT : 0)), 0};
    if (poll(&ready, 1, 0) < 0) ready.revents = 0;
    if ((ready.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      Check(mosquitto_loop_read(client_, 1));
    }
    // A write waits for the descriptor to be writable: before that a connection may still be
    // under way. What a read queued (a subscription after the CONNACK) goes out on the next call.
    if (Active() && (ready.revents & POLLOUT) != 0 && mosquitto_want_write(client_)) {
      Check(mosquitto_loop_write(client_, 1));
    }
    if (Active()) Check(mosquitto_loop_misc(client_));
    if (Active() && attempt_deadline_ms_ >= 0 && now_ms_ >= attempt_deadline_ms_) {
      Failed(MOSQ_ERR_TIMEOUT);
    }
  }

  void Close() override {
    if (book_.state() == BrokerState::kClosed) return;
    const bool connected = book_.Connected();
    book_.Closed();
    retry_at_ms_ = -1;
    if (connected && mosquitto_disconnect(client_) == MOSQ_ERR_SUCCESS) {
      // The DISCONNECT is a couple of bytes: the socket takes it at once.
      mosquitto_loop_write(client_, 1);
    }
  }

 private:
  // True while a socket of the current attempt or connection is to be serviced.
  bool Active() const { return retry_at_ms_ < 0 && !book_.Over(); }

  bool Send(const std::string& topic, std::string_view payload, bool retain) {
    const int rc =
        mosquitto_publish(client_, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                          payload.data(), kQos, retain);
    return rc == MOSQ_ERR_SUCCESS || rc == MOSQ_ERR_NO_CONN;
  }

  void Attempt() {
    retry_at_ms_ = -1;
    attempt_deadline_ms_ = now_ms_ + kAttemptTimeoutMs;
    const int rc = started_ ? mosquitto_reconnect_async(client_)
                            : mosquitto_connect_async(client_, address_.host.c_str(), address_.port,
                                                      keep_alive_);
    started_ = true;
    if (rc != MOSQ_ERR_SUCCESS) Failed(rc);
  }

  // A failed attempt or a lost connection: the next attempt after the backoff.
  void Failed(int rc) {
    if (book_.Over() || retry_at_ms_ >= 0) return;
    if (rc == MOSQ_ERR_TLS) {
      return Refuse(
          "the secure connection failed: the broker's certificate is not trusted, or it speaks "
          "no TLS there");
    }
    const int error = errno;
    std::string why;
    if (rc == MOSQ_ERR_ERRNO) {
      why = std::strerror(error);  // NOLINT(concurrency-mt-unsafe): one thread
    } else if (rc == MOSQ_ERR_TIMEOUT) {
      why = "no answer";
    } else {
      why = mosquitto_strerror(rc);
    }
    retry_at_ms_ = now_ms_ + book_.Failed(why);
    attempt_deadline_ms_ = -1;
  }

  void Refuse(std::string reason) {
    book_.Refused(std::move(reason));
    retry_at_ms_ = -1;
    attempt_deadline_ms_ = -1;
  }

  // The library has already reported a lost connection through OnDisconnect; this catches a
  // failure that closed the socket without one.
  void Check(int rc) {
    if (rc != MOSQ_ERR_SUCCESS && Active() && mosquitto_socket(client_) < 0) Failed(rc);
  }

  static MosquittoConnection& Of(void* self) { return *static_cast<MosquittoConnection*>(self); }

  static void OnConnect(mosquitto* /*client*/, void* self, int rc) {
    MosquittoConnection& c = Of(self);
    if (rc != 0) {
      c.Refuse(std::string("the broker refused the connection: ") + mosquitto_connack_string(rc));
      return;
    }
    c.attempt_deadline_ms_ = -1;
    const std::vector<BrokerMessage> held = c.book_.MadeConnection();
    for (const std::string& topic : c.book_.topics()) {
      mosquitto_subscribe(c.client_, nullptr, topic.c_str(), kQos);
    }
    for (const BrokerMessage& m : held) c.Send(m.topic, m.payload, m.retained);
  }

  static void OnDisconnect(mosquitto* /*client*/, void* self, int rc) {
    MosquittoConnection& c = Of(self);
    if (c.book_.Over()) return;
    c.Failed(rc == 0 ? MOSQ_ERR_CONN_LOST : rc);
  }

  // A refused subscription is answered as well: the broker's rules are not the game's to test.
  static void OnSubscribe(mosquitto* /*client*/, void* self, int /*mid*/, int /*count*/,
                          const int* /*granted*/) {
    Of(self).book_.SubscriptionAnswered();
  }

  static void OnMessage(mosquitto* /*client*/, void* self, const mosquitto_message* message) {
    BrokerMessage m;
    m.topic = message->topic;
    if (message->payloadlen > 0) {
      m.payload.assign(static_cast<const char*>(message->payload),
                       static_cast<std::size_t>(message->payloadlen));
    }
    m.retained = message->retain;
    Of(self).received_.push_back(std::move(m));
  }

  mosquitto* client_;
  BrokerAddress address_;
  int keep_alive_;
  BrokerBookkeeping book_;
  bool started_ = false;
  std::int64_t now_ms_ = 0;
  std::int64_t retry_at_ms_ = -1;
  std::int64_t attempt_deadline_ms_ = -1;
  std::vector<BrokerMessage> received_;
};

}  // namespace

BrokerConnectResult ConnectToBroker(const BrokerOptions& options, std::int64_t now_ms) {
  BrokerConnectResult result;
  std::optional<BrokerAddress> address = ParseBrokerUrl(options.url);
  if (!address) {
    result.error = "not a broker address (mqtt://HOST[:PORT] or mqtts://HOST[:PORT])";
    return result;
  }
  if (!options.ca_file.empty() && !address->tls) {
    result.error = "a CA file is for an mqtts:// address";
    return result;
  }
  InitLibraryOnce();
  // A clean session: what a game needs after a reconnection comes from the retained messages.
  mosquitto* client = mosquitto_new(nullptr, true, nullptr);
  if (client == nullptr) {
    result.error = "the MQTT library cannot start";
    return result;
  }
  auto connection =
      std::make_unique<MosquittoConnection>(client, *address, options.keep_alive_seconds);
  mosquitto_user_data_set(client, connection.get());
  mosquitto_int_option(client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
  // A move often follows the acknowledgement of the one before at once: without this it would
  // wait for the broker's delayed acknowledgement, some 40 ms.
  mosquitto_int_option(client, MOSQ_OPT_TCP_NODELAY, 1);
  if (!options.will_topic.empty() &&
      mosquitto_will_set(client, options.will_topic.c_str(),
                         static_cast<int>(options.will_payload.size()), options.will_payload.data(),
                         kQos, false) != MOSQ_ERR_SUCCESS) {
    result.error = "the last will cannot be set";
    return result;
  }
  if (options.credentials &&
      mosquitto_username_pw_set(client, options.credentials->user.c_str(),
                                options.credentials->password.c_str()) != MOSQ_ERR_SUCCESS) {
    result.error = "the user name cannot be used";
    return result;
  }
  if (address->tls) {
    const char* ca_file = options.ca_file.empty() ? nullptr : options.ca_file.c_str();
    const char* ca_path = ca_file == nullptr ? "/etc/ssl/certs" : nullptr;
    if (mosquitto_tls_set(client, ca_file, ca_path, nullptr, nullptr, nullptr) !=
        MOSQ_ERR_SUCCESS) {
      result.error = "the CA file cannot be read";
      return result;
    }
  }
  connection->Start(now_ms);
  result.connection = std::move(connection);
  return result;
}

}  // namespace qv
