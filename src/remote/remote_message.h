#pragma once
// The messages of remote play, as bytes on the wire (docs/remote.md): ASCII lines ended by LF, a
// header "QV1 <kind> <side>", the body, and last "mac <64 hex>", the HMAC-SHA256 of every byte
// before that line. There is exactly one spelling of each message: what ReadMessage takes,
// FormatMessage gives back byte for byte.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "board/board.h"
#include "remote/game_code.h"
#include "remote/remote_crypto.h"

namespace qv {

enum class MessageKind { kHello, kState, kMove, kBack, kYes, kNo, kBye, kGone };

inline constexpr std::size_t kMaxMessageBytes = 512;
inline constexpr std::size_t kMaxStateBytes = 65536;
// Turns and generations have at most this many digits; the game's own limits are far below.
inline constexpr int kMaxCountDigits = 9;

// The word of a kind on the wire ("hello", "state", ...).
std::string_view KindWord(MessageKind kind);

// True for the kinds whose MAC is under K_code (hello, gone); every other kind's is under the
// session key.
bool UsesCodeKey(MessageKind kind);

// One message. Which fields count depends on the kind:
//   hello  minor_version, program_version, key, peer (the guest's only: the host's key)
//   state  turn, gen, host_key, guest_key, time_limit (seconds a turn, 0: none), record (the
//          game's record, lines ended by LF)
//   move   turn, gen, cell (kNoCell for a turn without a move)
//   back, yes, no, bye   turn, gen
//   gone   key
struct RemoteMessage {
  MessageKind kind = MessageKind::kHello;
  Side side = Side::kHost;
  int turn = 0;
  int gen = 0;
  CellRef cell = kNoCell;
  int minor_version = 0;
  std::string program_version;
  Key32 key{};
  std::optional<Key32> peer;
  Key32 host_key{};
  Key32 guest_key{};
  int time_limit = 0;
  std::string record;

  friend bool operator==(const RemoteMessage&, const RemoteMessage&) = default;
};

// The bytes of `message` with its MAC under `mac_key`. A record that does not end with LF gets
// one. The fields must be what ReadMessage takes (a program version of 1 to 32 visible
// characters, a record of printable lines, counts of at most nine digits).
std::string FormatMessage(const RemoteMessage& message, const Key32& mac_key);

// Why a message was dropped.
enum class Refusal {
  kTooLarge,     // over kMaxStateBytes, or over kMaxMessageBytes for a kind other than state
  kMalformed,    // not the form of its kind, or a byte other than printable ASCII and LF
  kUnknownKind,  // a well-formed header of a kind this version does not know
  kWrongSide,    // the header's side is not that of the topic it came on
  kNoMac,        // the last line is not a mac line
  kNoKey,        // the receiver has no key for the kind yet (no session key before the meeting)
  kWrongMac,     // the MAC does not hold under the key
};
std::string_view RefusalText(Refusal refusal);

struct ReadResult {
  std::optional<RemoteMessage> message;   // set when taken
  Refusal refusal = Refusal::kMalformed;  // why not, when not
};

// The key under which the receiver checks a message of the kind: K_code or the session key;
// none when it has none.
using MacKeyLookup = std::function<std::optional<Key32>(MessageKind)>;

// The message in `bytes` that came on the topic of `topic_side`, or why it is refused. Any bytes
// are read without fault and never past their end; the MAC is checked before the body is read,
// and compared in constant time.
ReadResult ReadMessage(std::string_view bytes, Side topic_side, const MacKeyLookup& key_for);

}  // namespace qv
