// One side of a met remote game, the host, fed whatever the other side's program (which holds the
// session key) or anyone else sends, between its own moves and take-backs. Beyond not crashing:
// the session's progress never goes back but by a take-back, which raises the generation; a
// move it hands on is for the turn it expected and from the side whose turn that was; and it
// ends only on a move out of turn or a bye.
//
// Each step takes one byte: its low 3 bits choose what happens, the rest of the step's bytes are
// the numbers of a message (turn, generation, cell) or, for a raw message, its bytes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "remote/remote_session.h"

namespace {

using qv::BrokerMessage;

// Delivers what is given to it; keeps what the session publishes.
class Wire : public qv::BrokerConnection {
 public:
  qv::BrokerStatus Status() const override {
    qv::BrokerStatus status;
    status.state = qv::BrokerState::kConnected;
    status.subscribed = true;
    status.connections = 1;
    return status;
  }
  void Subscribe(const std::string&) override {}
  bool Publish(const std::string& topic, std::string_view payload, bool retain) override {
    published.push_back({topic, std::string(payload), retain});
    return true;
  }
  std::vector<BrokerMessage> TakeReceived() override { return std::exchange(incoming, {}); }
  int Descriptor() const override { return -1; }
  bool WantsWrite() const override { return false; }
  std::int64_t DeadlineMs() const override { return -1; }
  void Service(std::int64_t) override {}
  void Close() override {}

  std::vector<BrokerMessage> incoming;
  std::vector<BrokerMessage> published;
};

qv::Key32 Filled(std::uint8_t b) {
  qv::Key32 key;
  key.fill(b);
  return key;
}

// The code's keys and the session key of a host (key 1) and a guest (key 2), made once.
struct Keys {
  qv::CodeKeys code = qv::DeriveCodeKeys("0123456789AB");
  qv::Key32 host_public = qv::X25519KeyPair(Filled(1)).PublicKey();
  qv::Key32 guest_public = qv::X25519KeyPair(Filled(2)).PublicKey();
  qv::Key32 session = qv::SessionKey(*qv::X25519KeyPair(Filled(2)).SharedSecret(host_public),
                                     code.code_key, host_public, guest_public);
};
const Keys& TheKeys() {
  static const Keys kKeys;
  return kKeys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Keys& keys = TheKeys();
  FuzzedDataProvider in(data, size);
  Wire wire;
  qv::RemoteSession::Setup setup;
  setup.side = qv::Side::kHost;
  setup.code = keys.code;
  setup.program_version = "fuzz";
  setup.private_key = Filled(1);
  qv::RemoteSession host(wire, setup);
  host.Start(0);
  const std::string guest_topic = qv::GameTopic(keys.code.game_id, qv::Side::kGuest);

  qv::RemoteMessage hello;
  hello.kind = qv::MessageKind::kHello;
  hello.side = qv::Side::kGuest;
  hello.program_version = "guest";
  hello.key = keys.guest_public;
  hello.peer = keys.host_public;
  wire.incoming.push_back({guest_topic, qv::FormatMessage(hello, keys.code.code_key), false});
  host.Update(0);
  if (!host.Met()) std::abort();
  host.SetProgress(0, 0, in.ConsumeBool() ? qv::Side::kHost : qv::Side::kGuest);

  std::int64_t now = 0;
  while (in.remaining_bytes() > 0) {
    const int before_turn = host.Turn();
    const int before_gen = host.Gen();
    const bool was_ended = host.Ended();
    bool took_back = false;
    const std::uint8_t step = in.ConsumeIntegral<std::uint8_t>();
    switch (step & 7) {
      case 0:
      case 1:
      case 2: {
        // A message of the guest's program under the session key, of any kind.
        qv::RemoteMessage m;
        m.kind = static_cast<qv::MessageKind>(in.ConsumeIntegralInRange<int>(0, 7));
        m.side = qv::Side::kGuest;
        m.turn = in.ConsumeIntegralInRange<int>(0, 12);
        m.gen = in.ConsumeIntegralInRange<int>(0, 3);
        if (in.ConsumeBool()) m.cell = {1 + 2 * in.ConsumeIntegralInRange<int>(0, 6), 2, 1};
        m.program_version = "guest";
        m.key = in.ConsumeBool() ? keys.guest_public : Filled(9);
        m.peer = keys.host_public;
        m.host_key = keys.host_public;
        m.guest_key = keys.guest_public;
        m.record = "QUORVINT.GAM 1\nend\n";
        const bool code_key = qv::UsesCodeKey(m.kind);
        wire.incoming.push_back({guest_topic,
                                 qv::FormatMessage(m, code_key ? keys.code.code_key : keys.session),
                                 false});
        break;
      }
      case 3:
        // Anyone's bytes, on either topic.
        wire.incoming.push_back(
            {in.ConsumeBool() ? guest_topic : qv::GameTopic(keys.code.game_id, qv::Side::kHost),
             in.ConsumeRandomLengthString(600), in.ConsumeBool()});
        break;
      case 4:
        if (host.MoverOf(host.Turn()) == qv::Side::kHost) host.SendMove({7, 4, 1});
        break;
      case 5:
        host.AskBack();
        break;
      case 6:
        took_back = in.ConsumeBool();
        host.AnswerBack(took_back);
        break;
      case 7:
        host.PublishState("QUORVINT.GAM 1\nend\n", 0);
        break;
    }
    const int turn = host.Turn();
    for (const qv::SessionEvent& event : host.Update(now += 10)) {
      if (event.kind == qv::SessionEvent::kMove &&
          (event.turn != turn || host.MoverOf(event.turn) != qv::Side::kGuest)) {
        std::abort();
      }
      if (event.kind == qv::SessionEvent::kBackAnswered && event.agreed) took_back = true;
    }
    // Progress goes back only by an agreed take-back, which is a new generation.
    if (host.Gen() < before_gen) std::abort();
    if (host.Gen() == before_gen && host.Turn() < before_turn) std::abort();
    if (host.Gen() > before_gen && !took_back) std::abort();
    if (was_ended && !host.Ended()) std::abort();
  }
  return 0;
}
