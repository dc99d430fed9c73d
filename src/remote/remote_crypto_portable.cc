// The primitives of remote/remote_crypto.h on remote/portable_crypto.h, for the builds without
// OpenSSL (the browser's).
#include "remote/portable_crypto.h"
#include "remote/remote_crypto.h"

namespace qv {

// These forwards need no conversion: Bytes and Key32 are aliases of the same standard types in
// both namespaces.
Key32 HmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
  return portable::HmacSha256(key, data);
}

Bytes Pbkdf2Sha256(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                   int iterations, std::size_t length) {
  return portable::Pbkdf2Sha256(password, salt, iterations, length);
}

std::optional<Bytes> HkdfSha256(std::span<const std::uint8_t> ikm,
                                std::span<const std::uint8_t> salt,
                                std::span<const std::uint8_t> info, std::size_t length) {
  return portable::HkdfSha256(ikm, salt, info, length);
}

bool SameBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  return portable::SameBytes(a, b);
}

// public_ is computed from the parameter rather than from private_, so it does not depend on the
// order in which the members are initialised.
X25519KeyPair::X25519KeyPair(const Key32& private_key)
    : private_(private_key), public_(portable::X25519PublicKey(private_key)) {}

std::optional<Key32> X25519KeyPair::SharedSecret(const Key32& peer_public) const {
  Key32 secret = portable::X25519(private_, peer_public);
  static const Key32 kZero{};
  // portable::X25519 returns plain bytes with no sign of failure, so a peer point of small order
  // shows only as an all-zero result and has to be caught here. The comparison takes the same time
  // whatever the secret is.
  if (portable::SameBytes(secret, kZero)) return std::nullopt;
  return secret;
}

}  // namespace qv
