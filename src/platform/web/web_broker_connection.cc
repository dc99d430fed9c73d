// The connection to a broker in the browser: MQTT over the broker's WebSocket listener, through
// the page's MQTT.js (web/page.js, `Module.qv.broker`). The page makes one attempt at a time when
// asked and queues what comes of it; this side keeps the state, the backoff, the subscriptions
// and what waits to be published, as the desktop's connection does. The page wakes the program
// when something arrives, and every poll services the connection.
#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/broker_bookkeeping.h"
#include "platform/mqtt_connection.h"

// clang-format would take the JavaScript for C++ (and write !== as != =).
// clang-format off
EM_JS(int, qv_broker_open, (const char* url, const char* will_topic, const char* will_payload,
                            int keep_alive), {
  return Module.qv.broker.open(UTF8ToString(url), UTF8ToString(will_topic),
                               UTF8ToString(will_payload), keep_alive);
});

EM_JS(void, qv_broker_attempt, (int handle), { Module.qv.broker.attempt(handle); });

EM_JS(void, qv_broker_subscribe, (int handle, const char* topic), {
  Module.qv.broker.subscribe(handle, UTF8ToString(topic));
});

EM_JS(int, qv_broker_publish, (int handle, const char* topic, const char* payload, int size,
                               int retain), {
  var text = "";
  for (var i = 0; i < size; i++) text += String.fromCharCode(HEAPU8[payload + i]);
  return Module.qv.broker.publish(handle, UTF8ToString(topic), text, retain !== 0) ? 1 : 0;
});

EM_JS(void, qv_broker_close, (int handle), { Module.qv.broker.close(handle); });

// The kind of the connection's next event (0: none), with its retain flag in `*retained`.
EM_JS(int, qv_broker_event_kind, (int handle, int* retained), {
  var e = Module.qv.broker.peek(handle);
  if (!e) return 0;
  HEAP32[retained >> 2] = e.retain ? 1 : 0;
  return e.kind;
});

// The next event's text (0: the topic or reason, 1: the payload) as bytes the caller frees.
EM_JS(unsigned char*, qv_broker_event_bytes, (int handle, int which, int* size), {
  var e = Module.qv.broker.peek(handle);
  var bytes = which === 0 ? new TextEncoder().encode(e.text || "") : (e.payload || new Uint8Array(0));
  var at = _malloc(bytes.length + 1);
  HEAPU8.set(bytes, at);
  HEAP32[size >> 2] = bytes.length;
  return at;
});

EM_JS(void, qv_broker_event_pop, (int handle), { Module.qv.broker.pop(handle); });

// clang-format on

namespace qv {
namespace {

// The page's events, as web/page.js queues them.
enum EventKind {
  kConnected = 1,   // the broker took the connection
  kRefused = 2,     // the broker refused it (text: why); not tried again
  kLost = 3,        // the attempt failed or the connection was lost (text: why)
  kSubscribed = 4,  // a subscription was answered
  kMessage = 5      // text: the topic; payload; retained
};

constexpr std::int64_t kUnused = -1;

std::string TakeBytes(int handle, int which) {
  int size = 0;
  unsigned char* bytes = qv_broker_event_bytes(handle, which, &size);
  std::string text(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
  std::free(bytes);
  return text;
}

class WebBrokerConnection final : public BrokerConnection {
 public:
  explicit WebBrokerConnection(int handle) : handle_(handle) {}
  ~WebBrokerConnection() override { Close(); }
  WebBrokerConnection(const WebBrokerConnection&) = delete;
  WebBrokerConnection& operator=(const WebBrokerConnection&) = delete;

  void Start(std::int64_t now_ms) {
    now_ms_ = now_ms;
    Attempt();
  }

  BrokerStatus Status() const override { return book_.Status(); }

  void Subscribe(const std::string& topic) override {
    if (book_.AddTopic(topic) && book_.Connected()) qv_broker_subscribe(handle_, topic.c_str());
  }

  bool Publish(const std::string& topic, std::string_view payload, bool retain) override {
    if (book_.Over()) return false;
    // The game's messages are ASCII, which the page hands on as it is.
    if (topic.empty() || topic.find_first_of("+#") != std::string::npos ||
        std::any_of(payload.begin(), payload.end(), [](char c) { return (c & 0x80) != 0; })) {
      return false;
    }
    if (!book_.Connected()) {
      book_.Hold(topic, payload, retain);
      return true;
    }
    Send(topic, payload, retain);
    return true;
  }

  std::vector<BrokerMessage> TakeReceived() override { return std::exchange(received_, {}); }

  // The page's socket is no descriptor of this program's: the page wakes it instead.
  int Descriptor() const override { return -1; }
  bool WantsWrite() const override { return false; }
  std::int64_t DeadlineMs() const override { return retry_at_ms_; }

  void Service(std::int64_t now_ms) override {
    now_ms_ = now_ms;
    if (book_.Over()) return;
    int retained = 0;
    while (int kind = qv_broker_event_kind(handle_, &retained)) {
      switch (kind) {
        case kConnected:
          Connected();
          break;
        case kRefused:
          book_.Refused("the broker refused the connection: " + TakeBytes(handle_, 0));
          retry_at_ms_ = kUnused;
          break;
        case kLost:
          Failed(TakeBytes(handle_, 0));
          break;
        case kSubscribed:
          book_.SubscriptionAnswered();
          break;
        case kMessage:
          received_.push_back({TakeBytes(handle_, 0), TakeBytes(handle_, 1), retained != 0});
          break;
        default:
          break;
      }
      qv_broker_event_pop(handle_);
      if (book_.Over()) return;
    }
    if (retry_at_ms_ >= 0 && now_ms_ >= retry_at_ms_) Attempt();
  }

  // The page sends the DISCONNECT, so that the broker does not send the last will.
  void Close() override {
    if (book_.state() == BrokerState::kClosed) return;
    book_.Closed();
    retry_at_ms_ = kUnused;
    qv_broker_close(handle_);
  }

 private:
  void Attempt() {
    retry_at_ms_ = kUnused;
    qv_broker_attempt(handle_);
  }

  void Send(const std::string& topic, std::string_view payload, bool retain) {
    qv_broker_publish(handle_, topic.c_str(), payload.data(), static_cast<int>(payload.size()),
                      retain ? 1 : 0);
  }

  void Connected() {
    const std::vector<BrokerMessage> held = book_.MadeConnection();
    for (const std::string& topic : book_.topics()) qv_broker_subscribe(handle_, topic.c_str());
    for (const BrokerMessage& m : held) Send(m.topic, m.payload, m.retained);
  }

  // A failed attempt or a lost connection: the next attempt after the backoff.
  void Failed(const std::string& why) {
    if (retry_at_ms_ >= 0) return;
    retry_at_ms_ = now_ms_ + book_.Failed(why);
  }

  int handle_;
  BrokerBookkeeping book_;
  std::int64_t now_ms_ = 0;
  std::int64_t retry_at_ms_ = kUnused;
  std::vector<BrokerMessage> received_;
};

}  // namespace

BrokerConnectResult ConnectToBroker(const BrokerOptions& options, std::int64_t now_ms) {
  BrokerConnectResult result;
  if (!ParseWebSocketBrokerUrl(options.url)) {
    result.error = "not a broker address (ws://HOST[:PORT][/PATH] or wss://...)";
    return result;
  }
  // A browser keeps its own trusted certificates, and the page has no login to give.
  if (!options.ca_file.empty() || options.credentials) {
    result.error = "the browser takes no CA file and no login";
    return result;
  }
  const int handle = qv_broker_open(options.url.c_str(), options.will_topic.c_str(),
                                    options.will_payload.c_str(), options.keep_alive_seconds);
  if (handle <= 0) {
    result.error = "the page has no MQTT library";
    return result;
  }
  auto connection = std::make_unique<WebBrokerConnection>(handle);
  connection->Start(now_ms);
  result.connection = std::move(connection);
  return result;
}

}  // namespace qv
