// Any bytes as a message of remote play, read as a message from the broker is read: the reader
// refuses, or gives a message that FormatMessage writes back as exactly the same bytes (there is
// one spelling of each message), whatever the bytes.
//
// The first byte chooses: bit 0 the topic's side (host, guest); bit 1 whether the rest gets a
// good mac line appended, so that the fuzzer reaches the bodies without forging MACs; bit 2
// whether the receiver has a session key yet. Every kind's key is the same here.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "remote/remote_message.h"

namespace {

const qv::Key32 kKey = {7,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                        16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const qv::Side side = (choice & 1) != 0 ? qv::Side::kGuest : qv::Side::kHost;
  if ((choice & 2) != 0) {
    bytes += "mac " + qv::Hex(qv::HmacSha256(kKey, qv::AsBytes(bytes))) + "\n";
  }
  const bool session = (choice & 4) == 0;
  const qv::ReadResult read =
      qv::ReadMessage(bytes, side, [session](qv::MessageKind kind) -> std::optional<qv::Key32> {
        if (!session && !qv::UsesCodeKey(kind)) return std::nullopt;
        return kKey;
      });
  if (!read.message) return 0;
  const qv::RemoteMessage& m = *read.message;
  if (m.side != side) std::abort();
  const std::size_t limit =
      m.kind == qv::MessageKind::kState ? qv::kMaxStateBytes : qv::kMaxMessageBytes;
  if (bytes.size() > limit) std::abort();
  if (qv::FormatMessage(m, kKey) != bytes) std::abort();
  return 0;
}
