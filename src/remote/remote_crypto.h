#pragma once
// The cryptography of remote play, on OpenSSL's libcrypto: HMAC-SHA256, PBKDF2-HMAC-SHA256,
// HKDF-SHA256, X25519 key agreement, and hex. Every one of them is also in a browser's WebCrypto,
// so that a browser can speak the same protocol. Nothing here reads the random source: a private
// key is made from bytes the caller took from it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

using Bytes = std::vector<std::uint8_t>;
using Key32 = std::array<std::uint8_t, 32>;

std::span<const std::uint8_t> AsBytes(std::string_view text);

Key32 HmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data);

// `length` bytes of PBKDF2 with HMAC-SHA256 as its function.
Bytes Pbkdf2Sha256(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                   int iterations, std::size_t length);

// `length` bytes of HKDF-SHA256 (extract, then expand); none for a length above 255 * 32.
std::optional<Bytes> HkdfSha256(std::span<const std::uint8_t> ikm,
                                std::span<const std::uint8_t> salt,
                                std::span<const std::uint8_t> info, std::size_t length);

// True when both hold the same bytes, in a time that depends only on their sizes, so that a MAC
// compared with it tells a forger nothing about how many of its bytes were right.
bool SameBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

// Lower-case hex, two digits a byte.
std::string Hex(std::span<const std::uint8_t> bytes);
// The bytes of exactly 64 lower-case hex digits; none for anything else (upper case included:
// the wire has one spelling of each key).
std::optional<Key32> KeyFromHex(std::string_view hex);

// One side's X25519 key pair. The private key is wiped from memory when the pair goes (and from
// a pair that is moved from), so that it lives only as long as the game needs it.
class X25519KeyPair {
 public:
  // From 32 random bytes; X25519 clamps them itself.
  explicit X25519KeyPair(const Key32& private_key);
  ~X25519KeyPair();
  X25519KeyPair(X25519KeyPair&& other) noexcept;
  X25519KeyPair& operator=(X25519KeyPair&& other) noexcept;
  X25519KeyPair(const X25519KeyPair&) = delete;
  X25519KeyPair& operator=(const X25519KeyPair&) = delete;

  const Key32& PublicKey() const { return public_; }
  // The private key as it is kept between runs to resume a game.
  const Key32& PrivateKey() const { return private_; }

  // X25519(private key, peer). None for a peer key that gives the all-zero secret (a point of
  // small order), which a browser's WebCrypto refuses as well.
  std::optional<Key32> SharedSecret(const Key32& peer_public) const;

 private:
  Key32 private_{};
  Key32 public_{};
};

// The session key of a game: HKDF-SHA256 of the shared secret, salted with K_code, with the
// info "quorvinta/1 session" followed by the host's and the guest's 32 public key bytes.
Key32 SessionKey(const Key32& shared_secret, const Key32& code_key, const Key32& host_key,
                 const Key32& guest_key);

}  // namespace qv
