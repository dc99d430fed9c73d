// What of the cryptography is the same on every backend: hex, the session key, and
// the key pair's keeping of its private key. The primitives are remote_crypto_openssl.cc's on
// the desktop and remote_crypto_portable.cc's in the browser.
#include "remote/remote_crypto.h"

#include <algorithm>

#include "remote/portable_crypto.h"

namespace qv {
namespace {

constexpr std::string_view kSessionInfo = "quorvinta/1 session";

}  // namespace

// The view borrows the characters of text, so it holds only while they live. Bytes are taken as
// they stand, with no terminator added, which is why a MAC over text covers exactly its
// characters.
std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string Hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    hex += kDigits[b >> 4];
    hex += kDigits[b & 15];
  }
  return hex;
}

std::optional<Key32> KeyFromHex(std::string_view hex) {
  if (hex.size() != 64) return std::nullopt;
  // Gives -1 for a character outside 0-9 and a-f, so that the loop can refuse it before the sum is
  // formed. The pair "a3" gives 10 * 16 + 3 = 163.
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  Key32 key{};
  for (std::size_t i = 0; i < key.size(); ++i) {
    const int high = digit(hex[2 * i]);
    const int low = digit(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    key[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return key;
}

X25519KeyPair::~X25519KeyPair() { portable::SecureWipe(private_); }

// Copying a std::array leaves the source's bytes in place, so the move has to wipe them itself.
// The public half of the moved-from pair stays readable.
X25519KeyPair::X25519KeyPair(X25519KeyPair&& other) noexcept
    : private_(other.private_), public_(other.public_) {
  portable::SecureWipe(other.private_);
}

X25519KeyPair& X25519KeyPair::operator=(X25519KeyPair&& other) noexcept {
  // Without this test a pair moved onto itself would wipe its own private key.
  if (this != &other) {
    private_ = other.private_;
    public_ = other.public_;
    portable::SecureWipe(other.private_);
  }
  return *this;
}

// Both sides must pass the host's key before the guest's, since the order is part of info: 19
// characters of label and twice 32 key bytes, 83 in all. Swapped keys would give another session
// key.
Key32 SessionKey(const Key32& shared_secret, const Key32& code_key, const Key32& host_key,
                 const Key32& guest_key) {
  Bytes info(kSessionInfo.begin(), kSessionInfo.end());
  info.insert(info.end(), host_key.begin(), host_key.end());
  info.insert(info.end(), guest_key.begin(), guest_key.end());
  std::optional<Bytes> out = HkdfSha256(shared_secret, code_key, info, 32);
  Key32 key{};
  if (out) {
    std::copy(out->begin(), out->end(), key.begin());
    // The derived bytes also lie in the vector's heap memory, which is freed without being
    // cleared, so they are wiped once copied.
    portable::SecureWipe(*out);
  }
  return key;
}

}  // namespace qv
