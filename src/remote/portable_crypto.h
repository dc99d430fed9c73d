#pragma once
// The cryptography of remote play in plain C++, for the builds that have no OpenSSL (the
// browser's): SHA-256, HMAC-SHA256, PBKDF2-HMAC-SHA256, HKDF-SHA256 and X25519. The remote
// library's own functions (remote/remote_crypto.h) forward here in such a build; the desktop
// keeps libcrypto, and the tests hold the two to each other.
//
// Whatever depends on a secret (a key, a scalar, a MAC under comparison) takes the same path
// and touches the same memory whatever its value: no branch and no table index is taken on it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qv::portable {

using Bytes = std::vector<std::uint8_t>;
using Key32 = std::array<std::uint8_t, 32>;

// SHA-256 fed in pieces. Finish pads and gives the digest; the context is spent then.
class Sha256 {
 public:
  Sha256();
  void Update(std::span<const std::uint8_t> data);
  Key32 Finish();

 private:
  void Compress(const std::uint8_t* block);

  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> block_{};
  std::size_t block_used_ = 0;
  std::uint64_t total_bytes_ = 0;
};

Key32 Sha256Of(std::span<const std::uint8_t> data);

Key32 HmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data);

// `length` bytes of PBKDF2 with HMAC-SHA256 as its function; an iteration count below 1 counts
// as 1.
Bytes Pbkdf2Sha256(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                   int iterations, std::size_t length);

// `length` bytes of HKDF-SHA256 (extract, then expand); none for a length of 0 or above 255 * 32.
std::optional<Bytes> HkdfSha256(std::span<const std::uint8_t> ikm,
                                std::span<const std::uint8_t> salt,
                                std::span<const std::uint8_t> info, std::size_t length);

// X25519(scalar, u): the scalar is clamped and the top bit of u ignored, as the function
// demands, and a u at or above 2^255 - 19 is taken modulo it.
Key32 X25519(const Key32& scalar, const Key32& u);
// X25519 of the base point 9: the public key of a private one.
Key32 X25519PublicKey(const Key32& scalar);

// True when both hold the same bytes, in a time that depends only on their sizes.
bool SameBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

// Zeroes the bytes in a way the compiler cannot drop as a dead store.
void SecureWipe(std::span<std::uint8_t> bytes);

}  // namespace qv::portable
