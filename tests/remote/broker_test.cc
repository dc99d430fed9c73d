// The connection to a broker against a real mosquitto on loopback. Each test waits for what it
// expects with a generous timeout, never for a fixed time.
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/mqtt_connection.h"
#include "remote/test_broker.h"

namespace qv {
namespace {

using testing::TestBroker;

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Each connection of a test and what it has received so far.
struct Client {
  std::unique_ptr<BrokerConnection> connection;
  std::vector<BrokerMessage> received;

  BrokerState State() const { return connection->Status().state; }
  bool Ready() const { return connection->Status().subscribed; }
  std::vector<std::string> Payloads() const {
    std::vector<std::string> payloads;
    for (const BrokerMessage& m : received) payloads.push_back(m.payload);
    return payloads;
  }
};

// Serves the clients as the program will: waits on their descriptors until one is ready or a
// deadline comes, then services each, until `done` holds or `seconds` have gone.
bool WaitFor(std::vector<Client*> clients, const std::function<bool()>& done, int seconds = 15) {
  const std::int64_t give_up = NowMs() + seconds * 1000;
  while (!done()) {
    const std::int64_t now = NowMs();
    if (now > give_up) return false;
    std::vector<pollfd> fds;
    std::int64_t deadline = give_up;
    for (Client* c : clients) {
      const std::int64_t d = c->connection->DeadlineMs();
      if (d >= 0) deadline = std::min(deadline, d);
      if (c->connection->Descriptor() >= 0) {
        fds.push_back({c->connection->Descriptor(),
                       static_cast<short>(POLLIN | (c->connection->WantsWrite() ? POLLOUT : 0)),
                       0});
      }
    }
    poll(fds.data(), fds.size(),
         static_cast<int>(std::clamp<std::int64_t>(deadline - now, 0, 100)));
    for (Client* c : clients) {
      c->connection->Service(NowMs());
      for (BrokerMessage& m : c->connection->TakeReceived()) c->received.push_back(std::move(m));
    }
  }
  return true;
}

Client Connect(const std::string& url, BrokerOptions options = {}) {
  options.url = url;
  BrokerConnectResult result = ConnectToBroker(options, NowMs());
  EXPECT_TRUE(result.connection) << result.error;
  return {std::move(result.connection), {}};
}

const std::string kHostTopic = "quorvinta/1/0123456789abcdef0123456789abcdef/h";
const std::string kGuestTopic = "quorvinta/1/0123456789abcdef0123456789abcdef/g";

TEST(Broker, TwoConnectionsExchangeMessages) {
  TestBroker broker("exchange");
  ASSERT_TRUE(broker.Start());
  Client host = Connect(broker.Url());
  Client guest = Connect(broker.Url());
  for (Client* c : {&host, &guest}) {
    c->connection->Subscribe(kHostTopic);
    c->connection->Subscribe(kGuestTopic);
  }
  ASSERT_TRUE(WaitFor({&host, &guest}, [&] { return host.Ready() && guest.Ready(); }));
  const std::string bytes("\x00\xff\n binary", 10);
  EXPECT_TRUE(host.connection->Publish(kHostTopic, "first", false));
  EXPECT_TRUE(host.connection->Publish(kHostTopic, bytes, false));
  EXPECT_TRUE(guest.connection->Publish(kGuestTopic, "answer", false));
  ASSERT_TRUE(WaitFor({&host, &guest},
                      [&] { return host.received.size() == 3 && guest.received.size() == 3; }));
  // Each side's messages in the order sent; each side also hears its own.
  std::vector<std::string> from_host;
  for (const BrokerMessage& m : guest.received) {
    if (m.topic == kHostTopic) from_host.push_back(m.payload);
    EXPECT_FALSE(m.retained);
  }
  EXPECT_EQ(from_host, (std::vector<std::string>{"first", bytes}));
}

TEST(Broker, ARetainedMessageReachesALaterSubscriber) {
  TestBroker broker("retained");
  ASSERT_TRUE(broker.Start());
  Client host = Connect(broker.Url());
  host.connection->Subscribe(kHostTopic);
  ASSERT_TRUE(WaitFor({&host}, [&] { return host.Ready(); }));
  host.connection->Publish(kHostTopic, "state 1", true);
  host.connection->Publish(kHostTopic, "state 2", true);
  ASSERT_TRUE(WaitFor({&host}, [&] { return host.received.size() == 2; }));

  Client guest = Connect(broker.Url());
  guest.connection->Subscribe(kHostTopic);
  ASSERT_TRUE(WaitFor({&guest}, [&] { return guest.received.size() == 1; }));
  EXPECT_EQ(guest.received[0].payload, "state 2");
  EXPECT_TRUE(guest.received[0].retained);
}

TEST(Broker, TheLastWillComesWhenAClientVanishesAndNotWhenItLeaves) {
  TestBroker broker("will");
  ASSERT_TRUE(broker.Start());
  Client watcher = Connect(broker.Url());
  watcher.connection->Subscribe(kGuestTopic);
  BrokerOptions with_will;
  with_will.will_topic = kGuestTopic;
  with_will.will_payload = "gone";
  Client leaving = Connect(broker.Url(), with_will);
  Client vanishing = Connect(broker.Url(), with_will);
  ASSERT_TRUE(WaitFor({&watcher, &leaving, &vanishing}, [&] {
    return watcher.Ready() && leaving.State() == BrokerState::kConnected &&
           vanishing.State() == BrokerState::kConnected;
  }));
  // A client that leaves with a DISCONNECT has no will sent: the marker after it comes alone.
  leaving.connection->Close();
  EXPECT_EQ(leaving.State(), BrokerState::kClosed);
  watcher.connection->Publish(kGuestTopic, "marker", false);
  ASSERT_TRUE(WaitFor({&watcher}, [&] { return !watcher.received.empty(); }));
  EXPECT_EQ(watcher.Payloads(), std::vector<std::string>{"marker"});

  // The socket shut without a word, as when the machine loses its network.
  shutdown(vanishing.connection->Descriptor(), SHUT_RDWR);
  ASSERT_TRUE(WaitFor({&watcher, &vanishing}, [&] { return watcher.received.size() == 2; }));
  EXPECT_EQ(watcher.received[1].payload, "gone");
  EXPECT_NE(vanishing.State(), BrokerState::kConnected);
}

TEST(Broker, AfterTheBrokerRestartsTheConnectionComesBackAndSubscribesAgain) {
  TestBroker broker("restart");
  ASSERT_TRUE(broker.Start());
  Client host = Connect(broker.Url());
  Client guest = Connect(broker.Url());
  host.connection->Subscribe(kGuestTopic);
  ASSERT_TRUE(WaitFor({&host, &guest},
                      [&] { return host.Ready() && guest.State() == BrokerState::kConnected; }));

  broker.Kill();
  ASSERT_TRUE(WaitFor({&host, &guest}, [&] {
    return host.connection->Status().failures >= 2 && guest.State() == BrokerState::kRetrying;
  }));
  EXPECT_EQ(host.State(), BrokerState::kRetrying);
  EXPECT_NE(host.connection->Status().reason, "");
  EXPECT_EQ(host.connection->Descriptor(), -1);  // nothing to wait on between attempts
  // The next attempt waits for the backoff.
  EXPECT_GE(host.connection->DeadlineMs(), NowMs() + 100);
  // What is published meanwhile goes out once the connection is back, after the subscriptions.
  EXPECT_TRUE(host.connection->Publish(kGuestTopic, "while down", false));

  ASSERT_TRUE(broker.Restart());
  ASSERT_TRUE(WaitFor({&host, &guest},
                      [&] { return host.Ready() && guest.State() == BrokerState::kConnected; }));
  EXPECT_EQ(host.connection->Status().failures, 0);
  EXPECT_EQ(host.connection->Status().reason, "");
  guest.connection->Publish(kGuestTopic, "after", false);
  ASSERT_TRUE(WaitFor({&host, &guest}, [&] { return host.received.size() == 2; }));
  EXPECT_EQ(host.Payloads(), (std::vector<std::string>{"while down", "after"}));
}

TEST(Broker, NothingListeningIsUnreachableAtOnce) {
  const int port = testing::FreeLoopbackPort();
  Client client = Connect("mqtt://127.0.0.1:" + std::to_string(port));
  ASSERT_TRUE(WaitFor(
      {&client}, [&] { return client.State() == BrokerState::kUnreachable; }, 5));
  EXPECT_NE(client.connection->Status().reason.find("cannot be reached"), std::string::npos);
  EXPECT_TRUE(client.connection->Publish(kHostTopic, "waits", false));
}

// Sets the environment's credentials for one test, and takes them away after it.
class Environment {
 public:
  Environment(std::initializer_list<std::pair<const char*, std::string>> variables) {
    for (const auto& [name, value] : variables) {
      setenv(name, value.c_str(), 1);
      names_.push_back(name);
    }
  }
  ~Environment() {
    for (const char* name : names_) unsetenv(name);
  }

 private:
  std::vector<const char*> names_;
};

TEST(Broker, APasswordFromTheEnvironment) {
  TestBroker broker("password");
  ASSERT_EQ(testing::RunProgram({"mosquitto_passwd", "-b", "-c",
                                 (broker.dir() / "passwords").string(), "player", "s3cret pass"},
                                broker.dir() / "passwd.log"),
            0);
  ASSERT_TRUE(broker.Start(
      "listener {PORT} 127.0.0.1\nallow_anonymous false\npassword_file {DIR}/passwords\n"));
  auto with = [&](std::initializer_list<std::pair<const char*, std::string>> variables) {
    Environment environment(variables);
    CredentialsResult credentials = BrokerCredentialsFromEnvironment();
    EXPECT_EQ(credentials.error, "");
    BrokerOptions options;
    options.credentials = credentials.credentials;
    return Connect(broker.Url(), options);
  };
  { std::ofstream(broker.dir() / "password.txt") << "s3cret pass\n"; }
  Client anonymous = with({});
  Client wrong = with({{"QV_REMOTE_USER", "player"}, {"QV_REMOTE_PASSWORD", "guess"}});
  Client right = with({{"QV_REMOTE_USER", "player"}, {"QV_REMOTE_PASSWORD", "s3cret pass"}});
  Client from_file = with({{"QV_REMOTE_USER", "player"},
                           {"QV_REMOTE_PASSWORD_FILE", (broker.dir() / "password.txt").string()}});
  ASSERT_TRUE(WaitFor({&anonymous, &wrong, &right, &from_file}, [&] {
    return anonymous.State() == BrokerState::kRefused && wrong.State() == BrokerState::kRefused &&
           right.State() == BrokerState::kConnected && from_file.State() == BrokerState::kConnected;
  }));
  EXPECT_NE(anonymous.connection->Status().reason.find("refused"), std::string::npos);
  // Refused is final: nothing more is tried.
  EXPECT_EQ(wrong.connection->DeadlineMs(), -1);
  EXPECT_EQ(wrong.connection->Descriptor(), -1);
}

TEST(Broker, CredentialsOnlyFromTheEnvironment) {
  {
    Environment environment({{"QV_REMOTE_PASSWORD", "x"}});
    EXPECT_NE(BrokerCredentialsFromEnvironment().error, "");
  }
  {
    Environment environment(
        {{"QV_REMOTE_USER", "u"}, {"QV_REMOTE_PASSWORD_FILE", "/nonexistent/p"}});
    CredentialsResult result = BrokerCredentialsFromEnvironment();
    EXPECT_FALSE(result.credentials);
    EXPECT_NE(result.error, "");
  }
  {
    Environment environment({{"QV_REMOTE_USER", "u"}});
    CredentialsResult result = BrokerCredentialsFromEnvironment();
    ASSERT_TRUE(result.credentials);
    EXPECT_EQ(result.credentials->user, "u");
    EXPECT_EQ(result.credentials->password, "");
  }
  EXPECT_FALSE(BrokerCredentialsFromEnvironment().credentials);
}

// A certificate authority and a server certificate for 127.0.0.1, made for the test.
bool MakeCertificates(const std::filesystem::path& dir) {
  const std::filesystem::path log = dir / "openssl.log";
  auto run = [&](std::vector<std::string> args) { return testing::RunProgram(args, log) == 0; };
  std::ofstream(dir / "san.ext") << "subjectAltName=IP:127.0.0.1\n";
  const std::string d = dir.string() + "/";
  for (const char* ca : {"ca", "other-ca"}) {
    if (!run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
              "-nodes", "-keyout", d + ca + ".key", "-out", d + ca + ".crt", "-days", "2", "-subj",
              std::string("/CN=quorvinta test ") + ca})) {
      return false;
    }
  }
  return run({"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
              "-keyout", d + "server.key", "-out", d + "server.csr", "-subj", "/CN=127.0.0.1"}) &&
         run({"openssl", "x509", "-req", "-in", d + "server.csr", "-CA", d + "ca.crt", "-CAkey",
              d + "ca.key", "-CAcreateserial", "-out", d + "server.crt", "-days", "2", "-extfile",
              d + "san.ext"});
}

TEST(Broker, TlsWithTheRightAuthorityOnly) {
  TestBroker broker("tls");
  ASSERT_TRUE(MakeCertificates(broker.dir()));
  ASSERT_TRUE(
      broker.Start("listener {PORT} 127.0.0.1\n"
                   "listener {PORT2} 127.0.0.1\n"
                   "cafile {DIR}/ca.crt\ncertfile {DIR}/server.crt\nkeyfile {DIR}/server.key\n"
                   "allow_anonymous true\n"))
      << broker.Log();
  const std::string url = "mqtts://127.0.0.1:" + std::to_string(broker.port2());
  BrokerOptions trusted;
  trusted.ca_file = (broker.dir() / "ca.crt").string();
  BrokerOptions other;
  other.ca_file = (broker.dir() / "other-ca.crt").string();
  Client good = Connect(url, trusted);
  Client bad = Connect(url, other);
  good.connection->Subscribe(kHostTopic);
  ASSERT_TRUE(WaitFor({&good, &bad}, [&] {
    return good.Ready() && bad.State() == BrokerState::kRefused;
  })) << bad.connection->Status().reason;
  good.connection->Publish(kHostTopic, "over TLS", false);
  ASSERT_TRUE(WaitFor({&good}, [&] { return !good.received.empty(); }));
  EXPECT_EQ(good.Payloads(), std::vector<std::string>{"over TLS"});
  EXPECT_NE(bad.connection->Status().reason.find("certificate"), std::string::npos);
}

// The example configuration of a shared broker (dist/mosquitto), on ports of the test's own.
TEST(Broker, TheSharedBrokersRulesLetOnlyGameTopicsThrough) {
  TestBroker broker("shared");
  std::string config = ReadAll(std::string(QV_SOURCE_DIR) + "/dist/mosquitto/quorvinta.conf");
  for (const auto& [from, to] :
       {std::pair<std::string, std::string>{"listener 1883 ", "listener {PORT} "},
        {"listener 9001 ", "listener {PORT2} "},
        {"acl_file dist/", "acl_file " QV_SOURCE_DIR "/dist/"}}) {
    const std::size_t at = config.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    config.replace(at, from.size(), to);
  }
  ASSERT_TRUE(broker.Start(config)) << broker.Log();
  EXPECT_TRUE(testing::Accepts(broker.port2()));  // the WebSocket listener

  Client sender = Connect(broker.Url());
  Client watcher = Connect(broker.Url());
  for (const char* topic : {"#", "other/topic", "quorvinta/1/abc/x", "quorvinta/2/abc/h",
                            "quorvinta/1/abc/h", "quorvinta/1/abc/g"}) {
    watcher.connection->Subscribe(topic);
  }
  ASSERT_TRUE(WaitFor({&sender, &watcher}, [&] {
    return watcher.Ready() && sender.State() == BrokerState::kConnected;
  }));
  for (const char* topic : {"other/topic", "quorvinta/1/abc/x", "quorvinta/2/abc/h",
                            "quorvinta/1/abc/h/more", "quorvinta/1/abc/h", "quorvinta/1/abc/g"}) {
    sender.connection->Publish(topic, topic, false);
  }
  // One sender's messages come in the order sent: what was let through before the last has come.
  ASSERT_TRUE(WaitFor({&sender, &watcher}, [&] {
    return !watcher.received.empty() && watcher.received.back().topic == "quorvinta/1/abc/g";
  }));
  EXPECT_EQ(watcher.Payloads(),
            (std::vector<std::string>{"quorvinta/1/abc/h", "quorvinta/1/abc/g"}));
}

TEST(Broker, Addresses) {
  struct Case {
    const char* url;
    bool ok;
    bool tls;
    const char* host;
    int port;
  };
  const Case cases[] = {
      {"mqtt://broker.example.org", true, false, "broker.example.org", 1883},
      {"mqtts://broker.example.org", true, true, "broker.example.org", 8883},
      {"mqtt://127.0.0.1:1884", true, false, "127.0.0.1", 1884},
      {"mqtts://[::1]:8884", true, true, "::1", 8884},
      {"mqtts://[::1]", true, true, "::1", 8883},
      {"mqtt://user:pass@host", false, false, "", 0},
      {"mqtt://host:0", false, false, "", 0},
      {"mqtt://host:65536", false, false, "", 0},
      {"mqtt://host:08", false, false, "", 0},
      {"mqtt://host:", false, false, "", 0},
      {"mqtt://host/path", false, false, "", 0},
      {"mqtt://", false, false, "", 0},
      {"ws://host", false, false, "", 0},
      {"host:1883", false, false, "", 0},
      {"mqtt://[::1", false, false, "", 0},
  };
  for (const Case& c : cases) {
    std::optional<BrokerAddress> address = ParseBrokerUrl(c.url);
    ASSERT_EQ(address.has_value(), c.ok) << c.url;
    if (!c.ok) continue;
    EXPECT_EQ(address->tls, c.tls) << c.url;
    EXPECT_EQ(address->host, c.host) << c.url;
    EXPECT_EQ(address->port, c.port) << c.url;
  }
  BrokerOptions options;
  options.url = "mqtt://127.0.0.1";
  options.ca_file = "/etc/ssl/certs/ca-certificates.crt";
  EXPECT_NE(ConnectToBroker(options, 0).error, "");  // a CA for a connection without TLS
  options.url = "mqtts://127.0.0.1";
  options.ca_file = "/nonexistent/ca.crt";
  EXPECT_NE(ConnectToBroker(options, 0).error, "");
}

// A browser's broker: the WebSocket listener, with a path where a proxy puts it.
TEST(Broker, WebSocketAddresses) {
  struct Case {
    const char* url;
    bool ok;
    bool tls;
    const char* host;
    int port;
    const char* path;
  };
  const Case cases[] = {
      {"ws://127.0.0.1:9001", true, false, "127.0.0.1", 9001, ""},
      {"ws://broker.example.org", true, false, "broker.example.org", 80, ""},
      {"wss://broker.example.org/mqtt", true, true, "broker.example.org", 443, "/mqtt"},
      {"wss://[::1]:8443/a/b-c_d.e~f", true, true, "::1", 8443, "/a/b-c_d.e~f"},
      {"ws://host/?x=1", false, false, "", 0, ""},
      {"ws://host/a%20b", false, false, "", 0, ""},
      {"ws://user:pass@host", false, false, "", 0, ""},
      {"ws://host:0", false, false, "", 0, ""},
      {"ws://", false, false, "", 0, ""},
      {"ws:///mqtt", false, false, "", 0, ""},
      {"mqtt://host", false, false, "", 0, ""},
      {"http://host", false, false, "", 0, ""},
  };
  for (const Case& c : cases) {
    std::optional<BrokerAddress> address = ParseWebSocketBrokerUrl(c.url);
    ASSERT_EQ(address.has_value(), c.ok) << c.url;
    if (!c.ok) continue;
    EXPECT_EQ(address->tls, c.tls) << c.url;
    EXPECT_EQ(address->host, c.host) << c.url;
    EXPECT_EQ(address->port, c.port) << c.url;
    EXPECT_EQ(address->path, c.path) << c.url;
  }
}

TEST(Broker, RetryDelays) {
  const std::int64_t expected[] = {500, 1000, 2000, 4000, 8000, 8000, 8000};
  for (int failures = 0; failures < 7; ++failures) {
    EXPECT_EQ(RetryDelayMs(failures), expected[failures]) << failures;
  }
  EXPECT_EQ(RetryDelayMs(1000), 8000);
}

}  // namespace
}  // namespace qv
