#include "remote/remote_session.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

namespace qv {
namespace {

// A broker in memory: topics, retained messages, subscribers and last wills, delivered at once.
class FakeBroker {
 public:
  class Connection : public BrokerConnection {
   public:
    Connection(FakeBroker& broker, std::string will_topic, std::string will_payload)
        : broker_(broker), will_topic_(std::move(will_topic)), will_(std::move(will_payload)) {}
    BrokerStatus Status() const override {
      BrokerStatus status;
      status.state = up_ ? BrokerState::kConnected : BrokerState::kRetrying;
      status.subscribed = up_;
      status.connections = connections_;
      return status;
    }
    void Subscribe(const std::string& topic) override {
      topics_.insert(topic);
      if (up_) broker_.SendRetained(*this, topic);
    }
    bool Publish(const std::string& topic, std::string_view payload, bool retain) override {
      if (!up_) {
        waiting_.push_back({topic, std::string(payload), retain});
        return true;
      }
      broker_.Deliver(topic, std::string(payload), retain);
      return true;
    }
    std::vector<BrokerMessage> TakeReceived() override { return std::exchange(received_, {}); }
    int Descriptor() const override { return -1; }
    bool WantsWrite() const override { return false; }
    std::int64_t DeadlineMs() const override { return -1; }
    void Service(std::int64_t) override {}
    void Close() override { up_ = false; }

    // The connection drops, and comes back: subscriptions again, then what waited goes out.
    void Drop() { up_ = false; }
    void Return() {
      up_ = true;
      ++connections_;
      for (const std::string& topic : topics_) broker_.SendRetained(*this, topic);
      for (BrokerMessage& m : std::exchange(waiting_, {})) {
        broker_.Deliver(m.topic, m.payload, m.retained);
      }
    }
    // Killed: the broker sends the last will.
    void Vanish() {
      up_ = false;
      broker_.Deliver(will_topic_, will_, false);
    }

    FakeBroker& broker_;
    std::string will_topic_;
    std::string will_;
    std::set<std::string> topics_;
    std::vector<BrokerMessage> received_;
    std::vector<BrokerMessage> waiting_;
    bool up_ = true;
    int connections_ = 1;
  };

  Connection& Connect(const RemoteSession::Setup& setup) {
    connections_.push_back(std::make_unique<Connection>(*this, RemoteSession::WillTopic(setup),
                                                        RemoteSession::WillPayload(setup)));
    return *connections_.back();
  }
  // A client that sees everything, as one subscribed to `#`.
  std::vector<BrokerMessage> seen;

  void Deliver(const std::string& topic, const std::string& payload, bool retain) {
    seen.push_back({topic, payload, retain});
    if (retain) {
      if (payload.empty()) {
        retained_.erase(topic);
      } else {
        retained_[topic] = payload;
      }
    }
    for (auto& c : connections_) {
      if (c->up_ && c->topics_.count(topic)) c->received_.push_back({topic, payload, false});
    }
  }
  void SendRetained(Connection& c, const std::string& topic) {
    auto it = retained_.find(topic);
    if (it != retained_.end()) c.received_.push_back({topic, it->second, true});
  }
  // A restart without persistence.
  void LoseRetained() { retained_.clear(); }

 private:
  std::vector<std::unique_ptr<Connection>> connections_;
  std::map<std::string, std::string> retained_;
};

const std::string kCode = "0123456789AB";
const std::string kRecord = "QUORVINT.GAM 1\nthe game\nend\n";

Key32 KeyOf(std::uint8_t b) {
  Key32 key;
  key.fill(b);
  return key;
}

RemoteSession::Setup SetupFor(Side side, std::uint8_t key_byte) {
  static const CodeKeys kCodeKeys = DeriveCodeKeys(kCode);
  RemoteSession::Setup setup;
  setup.side = side;
  setup.code = kCodeKeys;
  setup.program_version = "test";
  setup.private_key = KeyOf(key_byte);
  return setup;
}

std::vector<SessionEvent::Kind> Kinds(const std::vector<SessionEvent>& events) {
  std::vector<SessionEvent::Kind> kinds;
  for (const SessionEvent& e : events) kinds.push_back(e.kind);
  return kinds;
}

using K = SessionEvent;

// A host and a guest that have met: the host moves first.
struct Table {
  FakeBroker broker;
  FakeBroker::Connection& host_link = broker.Connect(SetupFor(Side::kHost, 1));
  FakeBroker::Connection& guest_link = broker.Connect(SetupFor(Side::kGuest, 2));
  RemoteSession host{host_link, SetupFor(Side::kHost, 1)};
  RemoteSession guest{guest_link, SetupFor(Side::kGuest, 2)};
  std::int64_t now = 0;

  Table() {
    host.Start(now);
    guest.Start(now);
    EXPECT_TRUE(guest.Update(now).empty());  // the host's hello, answered
    std::vector<SessionEvent> met = host.Update(now);
    EXPECT_EQ(Kinds(met), std::vector<K::Kind>{K::kMet});
    host.SetProgress(0, 0, Side::kHost);
    host.PublishState(kRecord, 30);
    std::vector<SessionEvent> joined = guest.Update(now);
    EXPECT_EQ(Kinds(joined), std::vector<K::Kind>{K::kMet});
    if (!joined.empty()) {
      EXPECT_EQ(joined[0].record, kRecord);
      EXPECT_EQ(joined[0].time_limit, 30);
    }
    guest.SetProgress(0, 0, Side::kHost);
  }
  std::vector<SessionEvent> Host() { return host.Update(now += 10); }
  // The host's first move and the guest's reply: the host is to move at turn 2.
  void MoveAndReply() {
    host.SendMove({7, 4, 1});
    Guest();
    guest.SendMove({6, 5, 1});
    Host();
  }
  std::vector<SessionEvent> Guest() { return guest.Update(now += 10); }
};

TEST(RemoteSession, TheTwoSidesMeetAndTheMovesAlternate) {
  Table t;
  EXPECT_TRUE(t.host.Met());
  EXPECT_TRUE(t.guest.Met());
  t.host.SendMove({7, 4, 1});
  std::vector<SessionEvent> got = t.Guest();
  ASSERT_EQ(Kinds(got), std::vector<K::Kind>{K::kMove});
  EXPECT_EQ(got[0].cell, (CellRef{7, 4, 1}));
  EXPECT_EQ(got[0].turn, 0);
  t.guest.SendMove(kNoCell);
  got = t.Host();
  ASSERT_EQ(Kinds(got), std::vector<K::Kind>{K::kMove});
  EXPECT_EQ(got[0].cell, kNoCell);
  EXPECT_EQ(t.host.Turn(), 2);
  EXPECT_EQ(t.guest.Turn(), 2);
  // The code never travels, and neither does a private key.
  for (const BrokerMessage& m : t.broker.seen) {
    const std::string text = m.topic + m.payload;
    EXPECT_EQ(text.find(kCode), std::string::npos);
    EXPECT_EQ(text.find(Hex(KeyOf(1))), std::string::npos);
    EXPECT_EQ(text.find(Hex(KeyOf(2))), std::string::npos);
  }
}

TEST(RemoteSession, EveryMessageSeenOnTheBrokerAndSentAgainChangesNothing) {
  Table t;
  t.MoveAndReply();
  t.host.AskBack();
  t.Guest();
  t.guest.AnswerBack(false);
  t.Host();
  const int host_turn = t.host.Turn(), guest_turn = t.guest.Turn();
  // A client subscribed to `#` sends every message again, and a copy of each with a byte changed.
  const std::vector<BrokerMessage> seen = t.broker.seen;
  for (const BrokerMessage& m : seen) {
    t.broker.Deliver(m.topic, m.payload, false);
    std::string tampered = m.payload;
    if (!tampered.empty()) tampered[tampered.size() / 3] ^= 0x04;
    t.broker.Deliver(m.topic, tampered, false);
  }
  for (const std::vector<SessionEvent>& events : {t.Host(), t.Guest()}) {
    for (const SessionEvent& e : events) {
      // Copies are stale and dropped silently; a tampered one is refused, or, where the change
      // left it unreadable, malformed.
      EXPECT_EQ(e.kind, K::kRefused);
    }
  }
  EXPECT_EQ(t.host.Turn(), host_turn);
  EXPECT_EQ(t.guest.Turn(), guest_turn);
  EXPECT_FALSE(t.host.Ended());
  EXPECT_FALSE(t.guest.Ended());
}

TEST(RemoteSession, AMoveWithAGoodMacOutOfTurnEndsTheGame) {
  Table t;
  // The guest's program sends a move on the host's turn.
  t.guest.SendMove({7, 4, 1});
  EXPECT_EQ(Kinds(t.Host()), std::vector<K::Kind>{K::kBroken});
  EXPECT_TRUE(t.host.Ended());
}

TEST(RemoteSession, AWatcherWithTheCodeFindsTheGameFullAndCannotMove) {
  Table t;
  RemoteSession::Setup watcher_setup = SetupFor(Side::kGuest, 3);
  FakeBroker::Connection& link = t.broker.Connect(watcher_setup);
  RemoteSession watcher(link, watcher_setup);
  watcher.Start(t.now);
  EXPECT_EQ(Kinds(watcher.Update(t.now)), std::vector<K::Kind>{K::kFull});
  EXPECT_FALSE(watcher.Met());
  // It publishes a hello that answers the host's key and moves of its own on the guest's topic.
  RemoteMessage hello;
  hello.kind = MessageKind::kHello;
  hello.side = Side::kGuest;
  hello.key = X25519KeyPair(KeyOf(3)).PublicKey();
  hello.peer = X25519KeyPair(KeyOf(1)).PublicKey();
  hello.program_version = "watcher";
  const CodeKeys code = DeriveCodeKeys(kCode);
  link.Publish(GameTopic(code.game_id, Side::kGuest), FormatMessage(hello, code.code_key), false);
  RemoteMessage move;
  move.kind = MessageKind::kMove;
  move.side = Side::kGuest;
  move.cell = {7, 4, 1};
  for (const Key32& key : {code.code_key, KeyOf(9)}) {
    link.Publish(GameTopic(code.game_id, Side::kGuest), FormatMessage(move, key), false);
  }
  t.host.SendMove({7, 4, 1});
  t.Guest();
  move.turn = 1;
  link.Publish(GameTopic(code.game_id, Side::kGuest), FormatMessage(move, code.code_key), false);
  std::vector<SessionEvent> events = t.Host();
  EXPECT_EQ(Kinds(events), (std::vector<K::Kind>{K::kRefused, K::kRefused, K::kRefused}));
  EXPECT_EQ(t.host.Turn(), 1);
  EXPECT_FALSE(t.host.Ended());
}

TEST(RemoteSession, TakeBackRefused) {
  Table t;
  t.MoveAndReply();
  // The host, to move at turn 2, asks: its move and the guest's reply go.
  ASSERT_TRUE(t.host.AskBack());
  EXPECT_EQ(Kinds(t.Guest()), std::vector<K::Kind>{K::kBackAsked});
  t.guest.AnswerBack(false);
  std::vector<SessionEvent> answer = t.Host();
  ASSERT_EQ(Kinds(answer), std::vector<K::Kind>{K::kBackAnswered});
  EXPECT_FALSE(answer[0].agreed);
  EXPECT_EQ(t.host.Turn(), 2);

  EXPECT_FALSE(t.host.AskBack());  // once a turn
  t.guest.SendMove(kNoCell);       // the guest's program tries a move while it should answer
  EXPECT_EQ(Kinds(t.Host()), std::vector<K::Kind>{K::kBroken});
}

TEST(RemoteSession, TakeBackAgreed) {
  Table t;
  t.MoveAndReply();
  ASSERT_TRUE(t.host.AskBack());
  t.Guest();
  t.guest.AnswerBack(true);
  std::vector<SessionEvent> answer = t.Host();
  ASSERT_EQ(Kinds(answer), std::vector<K::Kind>{K::kBackAnswered});
  EXPECT_TRUE(answer[0].agreed);
  EXPECT_EQ(std::make_pair(t.host.Turn(), t.host.Gen()), std::make_pair(0, 1));
  EXPECT_EQ(std::make_pair(t.guest.Turn(), t.guest.Gen()), std::make_pair(0, 1));
  t.host.SendMove({7, 4, 1});
  EXPECT_EQ(Kinds(t.Guest()), std::vector<K::Kind>{K::kMove});
}

TEST(RemoteSession, ATakeBackAskedAsTheOtherMovesIsRefusedForIt) {
  Table t;
  t.host.SendMove({7, 4, 1});
  t.Guest();
  // The host asks for its move back while the guest's reply is on its way.
  ASSERT_TRUE(t.host.AskBack());
  t.guest.SendMove({6, 5, 1});
  EXPECT_TRUE(t.Guest().empty());  // the request is older than the guest's move: no, at once
  std::vector<SessionEvent> events = t.Host();
  ASSERT_EQ(Kinds(events), (std::vector<K::Kind>{K::kMove, K::kBackAnswered}));
  EXPECT_FALSE(events[1].agreed);
  EXPECT_EQ(t.host.Turn(), 2);
  EXPECT_EQ(t.guest.Turn(), 2);
  // At the very start a side has no turn to take back.
  Table fresh;
  EXPECT_FALSE(fresh.host.AskBack());
  EXPECT_FALSE(fresh.guest.AskBack());
}

TEST(RemoteSession, ASideKilledComesBackAtTheRightTurn) {
  Table t;
  t.host.SendMove({7, 4, 1});
  t.Guest();
  t.guest.PublishState(kRecord + "after turn 1", 30);
  const ResumeKeys keys = t.guest.Keys();
  ASSERT_EQ(ParseResumeFile(FormatResumeFile(keys)), keys);
  t.guest_link.Vanish();
  EXPECT_EQ(Kinds(t.Host()), std::vector<K::Kind>{K::kGone});

  RemoteSession::Setup again = SetupFor(Side::kGuest, 0);
  again.private_key = keys.private_key;
  again.peer_key = keys.peer_key;
  FakeBroker::Connection& link = t.broker.Connect(again);
  RemoteSession back(link, again);
  back.Start(t.now);
  EXPECT_TRUE(back.Update(t.now).empty());  // the retained states come; it waits for all
  std::vector<SessionEvent> resumed = back.Update(t.now + 600);
  ASSERT_EQ(Kinds(resumed), std::vector<K::Kind>{K::kResumed});
  EXPECT_EQ(resumed[0].turn, 1);
  EXPECT_EQ(resumed[0].record, kRecord + "after turn 1\n");
  back.SetProgress(1, 0, Side::kHost);
  back.PublishState(resumed[0].record, 30);
  EXPECT_EQ(Kinds(t.Host()), std::vector<K::Kind>{K::kReturned});
  back.SendMove({6, 5, 1});
  EXPECT_EQ(Kinds(t.Host()), std::vector<K::Kind>{K::kMove});
}

TEST(RemoteSession, AfterTheBrokerLosesEverythingTheSidesCatchUp) {
  Table t;
  t.host_link.Drop();
  t.guest_link.Drop();
  t.broker.LoseRetained();
  // The host moves while it is cut off: the move and its state wait in its connection, and go
  // out when it is back, while the guest is still away: the move reaches nobody.
  t.host.SendMove({7, 4, 1});
  t.host.PublishState(kRecord + "turn 1", 30);
  t.host_link.Return();
  t.Host();
  t.guest_link.Return();
  std::vector<SessionEvent> events = t.Guest();
  ASSERT_EQ(Kinds(events), std::vector<K::Kind>{K::kCatchUp});
  EXPECT_EQ(events[0].turn, 1);
  EXPECT_EQ(events[0].record, kRecord + "turn 1\n");
  // The host, which is ahead, has nothing to catch up.
  EXPECT_TRUE(t.Host().empty());
}

TEST(RemoteSession, ByeEndsTheGameForBoth) {
  Table t;
  t.host.SayBye();
  EXPECT_EQ(Kinds(t.Guest()), std::vector<K::Kind>{K::kLeft});
  EXPECT_TRUE(t.guest.Ended());
  EXPECT_TRUE(t.host.Ended());
}

TEST(RemoteSession, AGuestWithoutAHostOrOfAnotherVersion) {
  FakeBroker broker;
  RemoteSession::Setup setup = SetupFor(Side::kGuest, 2);
  RemoteSession guest(broker.Connect(setup), setup);
  guest.Start(0);
  EXPECT_TRUE(guest.Update(1000).empty());
  EXPECT_EQ(Kinds(guest.Update(4000)), std::vector<K::Kind>{K::kNoHost});

  RemoteMessage hello;
  hello.kind = MessageKind::kHello;
  hello.side = Side::kHost;
  hello.minor_version = kProtocolMinor + 1;
  hello.program_version = "later";
  hello.key = X25519KeyPair(KeyOf(1)).PublicKey();
  broker.Deliver(GameTopic(setup.code.game_id, Side::kHost),
                 FormatMessage(hello, setup.code.code_key), true);
  EXPECT_EQ(Kinds(guest.Update(4100)), std::vector<K::Kind>{K::kVersionsDiffer});
  EXPECT_FALSE(guest.Met());
}

TEST(RemoteSession, TheResumeFileIsReadStrictly) {
  ResumeKeys keys{Side::kGuest, std::string(32, 'a'), KeyOf(1), KeyOf(2)};
  const std::string text = FormatResumeFile(keys);
  EXPECT_EQ(ParseResumeFile(text), keys);
  for (const std::string& bad :
       {std::string(), text.substr(0, text.size() - 1), text + "\n",
        "QUORVINT.RMT 2" + text.substr(14), text.substr(0, 20) + "x" + text.substr(21)}) {
    EXPECT_FALSE(ParseResumeFile(bad)) << bad;
  }
}

}  // namespace
}  // namespace qv
