/*
 * Checks the text form of remote messages from both ends: what the formatter writes, and what the
 * reader accepts or refuses, and for what reason. Fixed keys and one sample list feed the tests,
 * and two key lookups stand in for a reader that holds both keys or only the code key. The reader
 * gets the bytes, the side whose topic they came on and a lookup from kind to key. Texts the
 * formatter would not write are put together by hand and given a correct mac, so that a refusal
 * comes from the text and not from the mac.
 */
#include "remote/remote_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

// Fills the key with consecutive bytes, so 17 gives 17 to 48; the cast wraps past 255.
Key32 Counting(std::uint8_t first) {
  Key32 key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(first + i);
  return key;
}

// The four keys start with different bytes, so a key used in place of another shows up as a wrong
// mac or an unequal field.
const Key32 kCodeKey = Counting(1);
const Key32 kSessionKey = Counting(101);
const Key32 kHostKey = Counting(201);
const Key32 kGuestKey = Counting(17);

std::optional<Key32> BothKeys(MessageKind kind) {
  return UsesCodeKey(kind) ? kCodeKey : kSessionKey;
}
// An empty result tells the reader that it has no key for this kind, which it must report apart
// from a wrong mac.
std::optional<Key32> CodeKeyOnly(MessageKind kind) {
  return UsesCodeKey(kind) ? std::optional<Key32>(kCodeKey) : std::nullopt;
}

// `text` with the mac line that makes it check under `key`.
std::string Signed(const std::string& text, const Key32& key = kSessionKey) {
  // The mac covers every byte before its own line, the last newline included, so the text passed
  // in must already end with one.
  return text + "mac " + Hex(HmacSha256(key, AsBytes(text))) + "\n";
}

RemoteMessage Message(MessageKind kind, Side side) {
  RemoteMessage m;
  m.kind = kind;
  m.side = side;
  return m;
}

// Samples for the round trip and the missing key tests. A new message kind has to be added here by
// hand to be covered by them.
std::vector<RemoteMessage> EveryKind() {
  std::vector<RemoteMessage> all;
  RemoteMessage hello = Message(MessageKind::kHello, Side::kHost);
  hello.minor_version = 0;
  hello.program_version = "1.0.0";
  hello.key = kHostKey;
  all.push_back(hello);
  hello.side = Side::kGuest;
  hello.minor_version = 3;
  hello.program_version = "1.2.0~rc1+web";
  hello.key = kGuestKey;
  // Only the guest's hello names a peer: the refusal cases reject a host's hello with one and a
  // guest's without.
  hello.peer = kHostKey;
  all.push_back(hello);
  for (Side side : {Side::kHost, Side::kGuest}) {
    RemoteMessage state = Message(MessageKind::kState, side);
    state.turn = 3001;
    state.gen = 7;
    state.host_key = kHostKey;
    state.guest_key = kGuestKey;
    state.time_limit = 30;
    // The double space is deliberate: a record has to come back byte for byte, while the same
    // spacing in a cell line is refused.
    state.record = "QUORVINT.GAM 1\ntype 2\nlayout  2\nturns 1\nmove 7 4 2\nend\n";
    all.push_back(state);
  }
  // Apart from the host's key the fields stay at their defaults, so a state with an empty record
  // must read back too.
  RemoteMessage empty_state = Message(MessageKind::kState, Side::kHost);
  empty_state.host_key = kHostKey;
  all.push_back(empty_state);
  RemoteMessage move = Message(MessageKind::kMove, Side::kGuest);
  move.turn = 12;
  move.gen = 1;
  move.cell = {7, 4, 2};
  all.push_back(move);
  // Upper limits: column 16 and level 4 are refused below, and so is a turn of ten digits, one
  // more than here.
  move.cell = {15, 18, 3};
  move.turn = 999999999;
  all.push_back(move);
  // A forfeit has to survive the round trip as well, although a literal cell 0 0 0 is refused.
  move.cell = kNoCell;
  all.push_back(move);
  for (MessageKind kind :
       {MessageKind::kBack, MessageKind::kYes, MessageKind::kNo, MessageKind::kBye}) {
    RemoteMessage m = Message(kind, Side::kHost);
    m.turn = 40;
    m.gen = 2;
    all.push_back(m);
  }
  RemoteMessage gone = Message(MessageKind::kGone, Side::kGuest);
  gone.key = kGuestKey;
  all.push_back(gone);
  return all;
}

TEST(RemoteMessage, TheBytesOnTheWire) {
  RemoteMessage move = Message(MessageKind::kMove, Side::kGuest);
  move.turn = 12;
  move.gen = 1;
  move.cell = {7, 4, 2};
  // The mac is written out so that a change to the signed bytes or to the mac fails here even if
  // writer and reader still agree. The formatter signs with whatever key it is given; a reader
  // would want the session key for a move.
  EXPECT_EQ(FormatMessage(move, kCodeKey),
            "QV1 move g\nturn 12\ngen 1\ncell 7 4 2\n"
            "mac 1d8fe0c9e84d6c5af99337b1ff8fe65b757fbe065c74d0dc2d4fd2021b393b47\n");
  RemoteMessage hello = Message(MessageKind::kHello, Side::kGuest);
  hello.minor_version = 0;
  hello.program_version = "1.0.0";
  hello.key = kGuestKey;
  hello.peer = kHostKey;
  EXPECT_EQ(FormatMessage(hello, kCodeKey),
            Signed("QV1 hello g\nversion 0 1.0.0\nkey " + Hex(kGuestKey) + "\npeer " +
                       Hex(kHostKey) + "\n",
                   kCodeKey));
}

TEST(RemoteMessage, EveryKindReadsBackAsWritten) {
  for (const RemoteMessage& m : EveryKind()) {
    const std::string bytes = FormatMessage(m, *BothKeys(m.kind));
    ReadResult read = ReadMessage(bytes, m.side, BothKeys);
    ASSERT_TRUE(read.message) << bytes << RefusalText(read.refusal);
    EXPECT_EQ(*read.message, m) << bytes;
    // Writing the parsed message again must give the same bytes, so nothing is lost or normalised
    // on the way.
    EXPECT_EQ(FormatMessage(*read.message, *BothKeys(m.kind)), bytes);
  }
}

TEST(RemoteMessage, AStateMayBeLargerThanOtherKinds) {
  RemoteMessage state = Message(MessageKind::kState, Side::kHost);
  std::string record;
  while (record.size() < 60000) record += "move 15 19 3\n";
  state.record = record;
  const std::string bytes = FormatMessage(state, kSessionKey);
  EXPECT_TRUE(ReadMessage(bytes, Side::kHost, BothKeys).message);

  // Brings the message to exactly one byte over the limit. With 10 bytes to spare this adds 10
  // letters and a newline, 11 in all. The mac line keeps its length, so only the record grows.
  state.record += std::string(kMaxStateBytes - bytes.size() + 1 - 1, 'x') + "\n";
  EXPECT_EQ(ReadMessage(FormatMessage(state, kSessionKey), Side::kHost, BothKeys).refusal,
            Refusal::kTooLarge);
}

TEST(RemoteMessage, RefusedAndWhy) {
  const std::string key = Hex(kHostKey);
  const std::string move = "QV1 move h\nturn 1\ngen 0\ncell 2 1 1\n";
  const std::string good_move = Signed(move);
  std::string upper_mac = good_move;
  // The last character is the newline, so this is the last mac digit. Capital hex is a malformed
  // mac, not a wrong one.
  upper_mac[upper_mac.size() - 2] = 'A';
  std::string flipped_mac = good_move;
  // Turning the lowest bit makes 8 into 9, still a hex digit. An a or f would leave the hex range
  // and be malformed instead, so check the last digit if the move text changes.
  flipped_mac[flipped_mac.size() - 2] ^= 1;
  std::string altered_body = good_move;
  // The text stays well formed with turn 3, so only the mac can give the change away.
  altered_body[move.find("turn 1") + 5] = '3';
  struct Case {
    std::string bytes;
    Refusal refusal;
    Side topic = Side::kHost;
  };
  // Each case expects one particular reason, which also fixes the order of the checks: a bye
  // without turn and gen counts as lacking a mac, not as malformed. The size limit depends on the
  // kind, as the first case is a move far smaller than a state may be.
  const Case cases[] = {
      {Signed(move + std::string(500, 'x') + "\n"), Refusal::kTooLarge},
      {std::string(kMaxStateBytes + 1, 'x'), Refusal::kTooLarge},
      {"", Refusal::kMalformed},
      {"QV1 move h", Refusal::kMalformed},
      {Signed("QV2 move h\nturn 1\ngen 0\ncell 2 1 1\n"), Refusal::kMalformed},
      {Signed("QV1 Move h\nturn 1\ngen 0\ncell 2 1 1\n"), Refusal::kMalformed},
      {Signed("QV1  move h\nturn 1\ngen 0\ncell 2 1 1\n"), Refusal::kMalformed},
      {Signed("QV1 move x\nturn 1\ngen 0\ncell 2 1 1\n"), Refusal::kMalformed},
      {Signed("QV1 move h\r\nturn 1\ngen 0\ncell 2 1 1\n"), Refusal::kMalformed},
      {Signed("QV1 move h\nturn 1\ngen 0\ncell 2\t1 1\n"), Refusal::kMalformed},
      {Signed("QV1 move h\nturn 1\ngen 0\ncell 2 1 1 \n"), Refusal::kMalformed},
      {Signed("QV1 move h\nturn 1\ngen 0\ncell 2  1 1\n"), Refusal::kMalformed},
      {Signed("QV1 move h\nturn 01\ngen 0\ncell 2 1 1\n"), Refusal::kMalformed},
      {Signed("QV1 move h\nturn +1\ngen 0\ncell 2 1 1\n"), Refusal::kMalformed},
      {Signed("QV1 move h\nturn 1234567890\ngen 0\ncell 2 1 1\n"), Refusal::kMalformed},
      {Signed("QV1 move h\ngen 0\nturn 1\ncell 2 1 1\n"), Refusal::kMalformed},
      {Signed("QV1 move h\nturn 1\ngen 0\n"), Refusal::kMalformed},
      {Signed("QV1 move h\nturn 1\ngen 0\ncell 2 2 1\n"), Refusal::kMalformed},
      {Signed("QV1 move h\nturn 1\ngen 0\ncell 16 1 1\n"), Refusal::kMalformed},
      {Signed("QV1 move h\nturn 1\ngen 0\ncell 2 1 4\n"), Refusal::kMalformed},
      {Signed("QV1 move h\nturn 1\ngen 0\ncell 0 0 0\n"), Refusal::kMalformed},
      {Signed(move + "\n"), Refusal::kMalformed},
      {Signed(move + "cell 2 1 1\n"), Refusal::kMalformed},
      {Signed("QV1 bye h\nturn 1\n"), Refusal::kMalformed},
      {Signed("QV1 hello h\nversion 0 1.0.0\nkey " + key + "\npeer " + key + "\n", kCodeKey),
       Refusal::kMalformed},
      {Signed("QV1 hello g\nversion 0 1.0.0\nkey " + key + "\n", kCodeKey), Refusal::kMalformed,
       Side::kGuest},
      {Signed("QV1 hello h\nversion 0 " + std::string(33, 'v') + "\nkey " + key + "\n", kCodeKey),
       Refusal::kMalformed},
      {Signed("QV1 gone h\nkey " + key.substr(1) + "A\n", kCodeKey), Refusal::kMalformed},
      {Signed("QV1 state h\nturn 0\ngen 0\nkeys " + key + "\n"), Refusal::kMalformed},
      {Signed("QV1 state h\nturn 0\ngen 0\nkeys " + key + " " + key + "\nend\n"),
       Refusal::kMalformed},
      {Signed("QV1 state h\nturn 0\ngen 0\nkeys " + key + " " + key + "\nlimit 0\nend\x7f\n"),
       Refusal::kMalformed},
      {Signed("QV1 state h\nturn 0\ngen 0\nkeys " + key + " " + key + "\nlimit 0\nend\xc3\xa9\n"),
       Refusal::kMalformed},
      {good_move.substr(0, good_move.size() - 1), Refusal::kMalformed},
      {good_move + "\n", Refusal::kNoMac},
      {upper_mac, Refusal::kMalformed},
      {Signed("QV1 chat h\nhi\n"), Refusal::kUnknownKind},
      {Signed("QV1 move g\nturn 1\ngen 0\ncell 2 1 1\n"), Refusal::kWrongSide},
      {good_move, Refusal::kWrongSide, Side::kGuest},
      {move, Refusal::kNoMac},
      {"QV1 bye h\n", Refusal::kNoMac},
      {"QV1 bye h\nturn 1\ngen 0\nMAC " + std::string(64, '0') + "\n", Refusal::kNoMac},
      {flipped_mac, Refusal::kWrongMac},
      {altered_body, Refusal::kWrongMac},
      // Each kind has its key: a move under K_code, a hello under the session key.
      {Signed(move, kCodeKey), Refusal::kWrongMac},
      {Signed("QV1 gone h\nkey " + key + "\n", kSessionKey), Refusal::kWrongMac},
  };
  for (const Case& c : cases) {
    ReadResult read = ReadMessage(c.bytes, c.topic, BothKeys);
    EXPECT_FALSE(read.message) << c.bytes;
    // Compared as text so that a failure names both reasons in words.
    EXPECT_EQ(RefusalText(read.refusal), RefusalText(c.refusal)) << c.bytes;
  }
}

TEST(RemoteMessage, WithoutTheSessionKeyOnlyHelloAndGoneCanBeChecked) {
  for (const RemoteMessage& m : EveryKind()) {
    // Signed with the right key for its kind, so the lookup is the only thing that can stop the
    // message.
    ReadResult read = ReadMessage(FormatMessage(m, *BothKeys(m.kind)), m.side, CodeKeyOnly);
    if (UsesCodeKey(m.kind)) {
      EXPECT_TRUE(read.message);
    } else {
      EXPECT_EQ(read.refusal, Refusal::kNoKey) << KindWord(m.kind);
    }
  }
}

}  // namespace
}  // namespace qv
