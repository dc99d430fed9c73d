// The primitives of remote/remote_crypto.h on OpenSSL's libcrypto, for the desktop.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>

#include <memory>

#include "remote/remote_crypto.h"

namespace qv {
namespace {

// Deleters that let unique_ptr release libcrypto's objects on each way out of a function, the
// early returns included. The keys must go through EVP_PKEY_free and the contexts through
// EVP_PKEY_CTX_free, not through delete.
struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyContextFree {
  void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyContext = std::unique_ptr<EVP_PKEY_CTX, PkeyContextFree>;

}  // namespace

// One call does the whole MAC. The 32 bytes of mac are exactly a SHA-256 digest, and length only
// receives the size written.
Key32 HmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
  Key32 mac{};
  unsigned int length = 0;
  // OpenSSL wants a non-null pointer even for an empty key or message.
  static const std::uint8_t kNothing = 0;
  HMAC(EVP_sha256(), key.empty() ? &kNothing : key.data(), static_cast<int>(key.size()),
       data.empty() ? &kNothing : data.data(), data.size(), mac.data(), &length);
  return mac;
}

Bytes Pbkdf2Sha256(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                   int iterations, std::size_t length) {
  // Sized beforehand, because libcrypto writes the derived bytes straight into it and does not
  // grow it.
  Bytes out(length);
  PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password.data()),
                    static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                    iterations, EVP_sha256(), static_cast<int>(length), out.data());
  return out;
}

std::optional<Bytes> HkdfSha256(std::span<const std::uint8_t> ikm,
                                std::span<const std::uint8_t> salt,
                                std::span<const std::uint8_t> info, std::size_t length) {
  // HKDF numbers its 32-byte output blocks with a single byte starting at 1, so 255 blocks, 8160
  // bytes, are the most it can give.
  if (length == 0 || length > 255 * 32) return std::nullopt;
  // Given a null pointer, libcrypto takes the key or the salt as missing and fails, even with
  // a length of 0, and an empty vector may well have one.
  static const std::uint8_t kNothing = 0;
  // The span now points at a real byte but keeps the length 0, so that byte never enters the
  // derivation.
  if (ikm.empty()) ikm = {&kNothing, 0};
  if (salt.empty()) salt = {&kNothing, 0};
  PkeyContext context(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr));
  Bytes out(length);
  // Goes in as the room in out and comes back as the number of bytes written, hence the comparison
  // with length after the derivation.
  std::size_t out_length = length;
  // The order matters: the context must be initialised for derivation before it accepts the
  // digest, salt, key and info, and all of them must be set before the derive call. These
  // functions report failure as 0 or a negative number, so each is tested with <= 0, and the chain
  // stops at the first that fails.
  if (!context || EVP_PKEY_derive_init(context.get()) <= 0 ||
      EVP_PKEY_CTX_set_hkdf_md(context.get(), EVP_sha256()) <= 0 ||
      EVP_PKEY_CTX_set1_hkdf_salt(context.get(), salt.data(), static_cast<int>(salt.size())) <= 0 ||
      EVP_PKEY_CTX_set1_hkdf_key(context.get(), ikm.data(), static_cast<int>(ikm.size())) <= 0 ||
      EVP_PKEY_CTX_add1_hkdf_info(context.get(), info.data(), static_cast<int>(info.size())) <= 0 ||
      EVP_PKEY_derive(context.get(), out.data(), &out_length) <= 0 || out_length != length) {
    return std::nullopt;
  }
  return out;
}

bool SameBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  // The sizes are compared first because CRYPTO_memcmp reads a.size() bytes from both sides. Its
  // running time does not depend on where the bytes differ, as that of memcmp may.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Keeps the raw bytes and has libcrypto work out the public key from them. The EVP_PKEY lives only
// for this call; SharedSecret builds its own from private_ again.
X25519KeyPair::X25519KeyPair(const Key32& private_key) : private_(private_key) {
  Pkey key(
      EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, private_.data(), private_.size()));
  std::size_t length = public_.size();
  if (key) EVP_PKEY_get_raw_public_key(key.get(), public_.data(), &length);
}

// Wraps both raw keys as libcrypto objects, then runs the agreement in the order it demands:
// initialise, set the peer, derive. A failure at any step gives none, and so does a result that is
// not 32 bytes long.
std::optional<Key32> X25519KeyPair::SharedSecret(const Key32& peer_public) const {
  Pkey own(
      EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, private_.data(), private_.size()));
  Pkey peer(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, peer_public.data(),
                                        peer_public.size()));
  if (!own || !peer) return std::nullopt;
  PkeyContext context(EVP_PKEY_CTX_new(own.get(), nullptr));
  Key32 secret{};
  std::size_t length = secret.size();
  if (!context || EVP_PKEY_derive_init(context.get()) <= 0 ||
      EVP_PKEY_derive_set_peer(context.get(), peer.get()) <= 0 ||
      EVP_PKEY_derive(context.get(), secret.data(), &length) <= 0 || length != secret.size()) {
    return std::nullopt;
  }
  // libcrypto refuses the all-zero secret already; the check stays in case another build
  // does not.
  static const Key32 kZero{};
  if (SameBytes(secret, kZero)) return std::nullopt;
  return secret;
}

}  // namespace qv
