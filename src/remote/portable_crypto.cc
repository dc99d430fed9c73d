#include "remote/portable_crypto.h"

#include <algorithm>
#include <type_traits>

namespace qv::portable {
namespace {

// Wipes a whole object of plain data (a hash state, a field element).
template <typename T>
void WipeObject(T& object) {
  static_assert(std::is_trivially_copyable_v<T>);
  SecureWipe({reinterpret_cast<std::uint8_t*>(&object), sizeof object});
}

// ---- SHA-256 ----

// The first 32 bits of the fraction of the cube root of each of the first 64 primes.
constexpr std::array<std::uint32_t, 64> kRoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// The first 32 bits of the fraction of the square root of each of the first 8 primes.
constexpr std::array<std::uint32_t, 8> kInitialState = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr std::size_t kBlockSize = 64;

constexpr std::uint32_t RotateRight(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

std::uint32_t LoadBigEndian32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

void StoreBigEndian32(std::uint32_t x, std::uint8_t* p) {
  p[0] = static_cast<std::uint8_t>(x >> 24);
  p[1] = static_cast<std::uint8_t>(x >> 16);
  p[2] = static_cast<std::uint8_t>(x >> 8);
  p[3] = static_cast<std::uint8_t>(x);
}

}  // namespace

Sha256::Sha256() : state_(kInitialState) {}

void Sha256::Compress(const std::uint8_t* block) {
  std::array<std::uint32_t, 64> w;
  for (int t = 0; t < 16; ++t) w[t] = LoadBigEndian32(block + 4 * t);
  for (int t = 16; t < 64; ++t) {
    const std::uint32_t s0 =
        RotateRight(w[t - 15], 7) ^ RotateRight(w[t - 15], 18) ^ (w[t - 15] >> 3);
    const std::uint32_t s1 =
        RotateRight(w[t - 2], 17) ^ RotateRight(w[t - 2], 19) ^ (w[t - 2] >> 10);
    w[t] = w[t - 16] + s0 + w[t - 7] + s1;
  }
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  std::uint32_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
  for (int t = 0; t < 64; ++t) {
    const std::uint32_t sum1 = RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25);
    const std::uint32_t choose = (e & f) ^ (~e & g);
    const std::uint32_t t1 = h + sum1 + choose + kRoundConstants[t] + w[t];
    const std::uint32_t sum0 = RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22);
    const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
    const std::uint32_t t2 = sum0 + majority;
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
  state_[4] += e;
  state_[5] += f;
  state_[6] += g;
  state_[7] += h;
  WipeObject(w);
}

void Sha256::Update(std::span<const std::uint8_t> data) {
  total_bytes_ += data.size();
  while (!data.empty()) {
    if (block_used_ == 0 && data.size() >= kBlockSize) {
      Compress(data.data());
      data = data.subspan(kBlockSize);
      continue;
    }
    const std::size_t take = std::min(kBlockSize - block_used_, data.size());
    std::copy_n(data.begin(), take, block_.begin() + block_used_);
    block_used_ += take;
    data = data.subspan(take);
    if (block_used_ == kBlockSize) {
      Compress(block_.data());
      block_used_ = 0;
    }
  }
}

Key32 Sha256::Finish() {
  const std::uint64_t total_bits = total_bytes_ * 8;
  block_[block_used_++] = 0x80;
  if (block_used_ > kBlockSize - 8) {
    std::fill(block_.begin() + block_used_, block_.end(), 0);
    Compress(block_.data());
    block_used_ = 0;
  }
  std::fill(block_.begin() + block_used_, block_.end() - 8, 0);
  for (int i = 0; i < 8; ++i) {
    block_[kBlockSize - 1 - i] = static_cast<std::uint8_t>(total_bits >> (8 * i));
  }
  Compress(block_.data());
  Key32 digest;
  for (int i = 0; i < 8; ++i) StoreBigEndian32(state_[i], digest.data() + 4 * i);
  WipeObject(*this);
  return digest;
}

Key32 Sha256Of(std::span<const std::uint8_t> data) {
  Sha256 hash;
  hash.Update(data);
  return hash.Finish();
}

// ---- HMAC, PBKDF2, HKDF ----

namespace {

// HMAC-SHA256 under one key, with the hash states after the inner and the outer padded key
// computed once, so that a MAC costs the compressions of its message and of one digest.
class HmacKey {
 public:
  explicit HmacKey(std::span<const std::uint8_t> key) {
    std::array<std::uint8_t, kBlockSize> padded{};
    if (key.size() > kBlockSize) {
      const Key32 digest = Sha256Of(key);
      std::copy(digest.begin(), digest.end(), padded.begin());
    } else {
      std::copy(key.begin(), key.end(), padded.begin());
    }
    for (std::uint8_t& b : padded) b ^= 0x36;
    inner_.Update(padded);
    for (std::uint8_t& b : padded) b ^= 0x36 ^ 0x5c;
    outer_.Update(padded);
    SecureWipe(padded);
  }
  ~HmacKey() {
    WipeObject(inner_);
    WipeObject(outer_);
  }
  HmacKey(const HmacKey&) = delete;
  HmacKey& operator=(const HmacKey&) = delete;

  // The inner hash with the key already in it, for a message fed in pieces.
  Sha256 Begin() const { return inner_; }
  // The MAC of the message that `inner` (from Begin) was fed.
  Key32 End(Sha256 inner) const {
    Key32 inner_digest = inner.Finish();
    Sha256 outer = outer_;
    outer.Update(inner_digest);
    SecureWipe(inner_digest);
    return outer.Finish();
  }
  Key32 Mac(std::span<const std::uint8_t> data) const {
    Sha256 inner = Begin();
    inner.Update(data);
    return End(inner);
  }

 private:
  Sha256 inner_;
  Sha256 outer_;
};

}  // namespace

Key32 HmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
  return HmacKey(key).Mac(data);
}

Bytes Pbkdf2Sha256(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                   int iterations, std::size_t length) {
  const HmacKey prf(password);
  Bytes out(length);
  std::uint32_t index = 0;
  for (std::size_t done = 0; done < length; done += 32) {
    std::array<std::uint8_t, 4> index_bytes;
    StoreBigEndian32(++index, index_bytes.data());
    Sha256 first = prf.Begin();
    first.Update(salt);
    first.Update(index_bytes);
    Key32 u = prf.End(first);
    Key32 sum = u;
    for (int i = 1; i < iterations; ++i) {
      u = prf.Mac(u);
      for (std::size_t j = 0; j < sum.size(); ++j) sum[j] ^= u[j];
    }
    std::copy_n(sum.begin(), std::min<std::size_t>(32, length - done), out.begin() + done);
    SecureWipe(u);
    SecureWipe(sum);
  }
  return out;
}

std::optional<Bytes> HkdfSha256(std::span<const std::uint8_t> ikm,
                                std::span<const std::uint8_t> salt,
                                std::span<const std::uint8_t> info, std::size_t length) {
  if (length == 0 || length > 255 * 32) return std::nullopt;
  // An empty salt is a key of zeros to HMAC, which is what HKDF takes for a missing one.
  Key32 pseudorandom_key = HmacSha256(salt, ikm);
  const HmacKey expand(pseudorandom_key);
  SecureWipe(pseudorandom_key);
  Bytes out(length);
  Key32 previous{};
  std::uint8_t counter = 0;
  for (std::size_t done = 0; done < length; done += 32) {
    Sha256 hash = expand.Begin();
    if (counter > 0) hash.Update(previous);
    hash.Update(info);
    ++counter;
    hash.Update(std::span(&counter, 1));
    previous = expand.End(hash);
    std::copy_n(previous.begin(), std::min<std::size_t>(32, length - done), out.begin() + done);
  }
  SecureWipe(previous);
  return out;
}

// ---- X25519 ----

namespace {

// An element of the field of p = 2^255 - 19 in ten limbs, alternately 26 and 25 bits wide, limb
// i standing for bits from ceil(25.5 i) on. A carried element has every limb within its width
// (give or take a few units); a sum or a difference of two carried ones has at most three times
// as much, and a product of two such still adds up in 64 bits: that is what the operations
// below keep to, carrying after every product.
using Field = std::array<std::uint64_t, 10>;

constexpr int LimbWidth(int i) { return i % 2 == 0 ? 26 : 25; }
constexpr std::uint64_t LimbMask(int i) { return (std::uint64_t{1} << LimbWidth(i)) - 1; }
constexpr int LimbPosition(int i) { return 26 * ((i + 1) / 2) + 25 * (i / 2); }

// 2p in limbs, which keeps a difference from going below zero.
constexpr Field kTwiceP = {
    2 * (LimbMask(0) - 18), 2 * LimbMask(1), 2 * LimbMask(2), 2 * LimbMask(3), 2 * LimbMask(4),
    2 * LimbMask(5),        2 * LimbMask(6), 2 * LimbMask(7), 2 * LimbMask(8), 2 * LimbMask(9)};

// One pass of carries from limb 0 up, the carry out of the top limb coming back into limb 0
// times 19 (2^255 = 19 modulo p).
void CarryPass(Field& h) {
  for (int i = 0; i < 10; ++i) {
    const std::uint64_t carry = h[i] >> LimbWidth(i);
    h[i] &= LimbMask(i);
    if (i < 9) {
      h[i + 1] += carry;
    } else {
      h[0] += 19 * carry;
    }
  }
}

void Carry(Field& h) {
  CarryPass(h);
  const std::uint64_t carry = h[0] >> LimbWidth(0);
  h[0] &= LimbMask(0);
  h[1] += carry;
}

Field Add(const Field& f, const Field& g) {
  Field h;
  for (int i = 0; i < 10; ++i) h[i] = f[i] + g[i];
  return h;
}

// f - g for a carried g.
Field Subtract(const Field& f, const Field& g) {
  Field h;
  for (int i = 0; i < 10; ++i) h[i] = f[i] + kTwiceP[i] - g[i];
  return h;
}

// The product's limb k gathers f_i g_j for i + j = k, and for i + j = k + 10 too, times 19
// (2^255 = 19 modulo p). Two odd limbs sit one bit higher together than limb i + j does, which
// doubles their product.
Field Multiply(const Field& f, const Field& g) {
  std::array<std::uint64_t, 10> g19;
  for (int j = 0; j < 10; ++j) g19[j] = 19 * g[j];
  Field h{};
  for (int i = 0; i < 10; ++i) {
    // f_i as it multiplies an even limb of g and an odd one.
    const std::array<std::uint64_t, 2> fi = {f[i], f[i] << (i % 2)};
    for (int j = 0; j < 10 - i; ++j) h[i + j] += fi[j % 2] * g[j];
    for (int j = 10 - i; j < 10; ++j) h[i + j - 10] += fi[j % 2] * g19[j];
  }
  Carry(h);
  return h;
}

// Multiply(f, f) with each product of two different limbs taken once, doubled.
Field Square(const Field& f) {
  Field h{};
  for (int i = 0; i < 10; ++i) {
    const std::uint64_t fi = f[i] << (i % 2);
    for (int j = i; j < 10; ++j) {
      std::uint64_t term = (j % 2 == 1 ? fi : f[i]) * f[j];
      if (j != i) term *= 2;
      if (i + j >= 10) term *= 19;
      h[(i + j) % 10] += term;
    }
  }
  Carry(h);
  return h;
}

Field MultiplySmall(const Field& f, std::uint64_t small) {
  Field h;
  for (int i = 0; i < 10; ++i) h[i] = f[i] * small;
  Carry(h);
  return h;
}

// f^(p - 2), which is 1/f for f other than 0 (and 0 for 0). The exponent 2^255 - 21 has every
// bit from 0 to 254 set but bits 2 and 4; it is public, and so is the branch on it.
Field Invert(const Field& f) {
  Field r = f;  // bit 254
  for (int bit = 253; bit >= 0; --bit) {
    r = Square(r);
    if (bit != 2 && bit != 4) r = Multiply(r, f);
  }
  return r;
}

// Exchanges f and g when `swap` is 1, leaves them when it is 0, the same way either way.
void ConditionalSwap(Field& f, Field& g, std::uint64_t swap) {
  const std::uint64_t mask = 0 - swap;
  for (int i = 0; i < 10; ++i) {
    const std::uint64_t x = mask & (f[i] ^ g[i]);
    f[i] ^= x;
    g[i] ^= x;
  }
}

// The little-endian number of the 32 bytes, bit 255 left out.
Field FromBytes(const Key32& bytes) {
  Field h;
  for (int i = 0; i < 10; ++i) {
    const int position = LimbPosition(i);
    std::uint64_t window = 0;
    for (int k = 0; k < 5; ++k) {
      const int index = position / 8 + k;
      if (index < 32) window |= std::uint64_t{bytes[index]} << (8 * k);
    }
    h[i] = (window >> (position % 8)) & LimbMask(i);
  }
  return h;
}

// The 32 little-endian bytes of the element reduced below p.
Key32 ToBytes(Field h) {
  // Two passes leave every limb within its width: the first leaves at most a small carry in
  // limb 0, which the second moves up for good.
  CarryPass(h);
  CarryPass(h);
  // Now h < 2^255 < 2p: h is at or above p exactly when h + 19 reaches 2^255, and then h - p
  // is h + 19 without that bit.
  Field t = h;
  t[0] += 19;
  for (int i = 0; i < 9; ++i) {
    t[i + 1] += t[i] >> LimbWidth(i);
    t[i] &= LimbMask(i);
  }
  const std::uint64_t above = t[9] >> LimbWidth(9);
  t[9] &= LimbMask(9);
  const std::uint64_t mask = 0 - above;
  for (int i = 0; i < 10; ++i) h[i] = (t[i] & mask) | (h[i] & ~mask);

  Key32 out{};
  std::uint64_t pending = 0;
  int pending_bits = 0;
  std::size_t next = 0;
  for (int i = 0; i < 10; ++i) {
    pending |= h[i] << pending_bits;
    pending_bits += LimbWidth(i);
    while (pending_bits >= 8) {
      out[next++] = static_cast<std::uint8_t>(pending);
      pending >>= 8;
      pending_bits -= 8;
    }
  }
  out[next] = static_cast<std::uint8_t>(pending);
  WipeObject(t);
  WipeObject(h);
  return out;
}

}  // namespace

Key32 X25519(const Key32& scalar, const Key32& u) {
  Key32 k = scalar;
  k[0] &= 248;
  k[31] &= 127;
  k[31] |= 64;

  const Field x1 = FromBytes(u);
  Field x2{1};
  Field z2{};
  Field x3 = x1;
  Field z3{1};
  std::uint64_t swap = 0;
  // The Montgomery ladder: (x2 : z2) is k's leading bits times u, (x3 : z3) one more u.
  for (int t = 254; t >= 0; --t) {
    const std::uint64_t bit = (k[t / 8] >> (t % 8)) & 1;
    swap ^= bit;
    ConditionalSwap(x2, x3, swap);
    ConditionalSwap(z2, z3, swap);
    swap = bit;

    const Field a = Add(x2, z2);
    const Field aa = Square(a);
    const Field b = Subtract(x2, z2);
    const Field bb = Square(b);
    const Field e = Subtract(aa, bb);
    const Field c = Add(x3, z3);
    const Field d = Subtract(x3, z3);
    const Field da = Multiply(d, a);
    const Field cb = Multiply(c, b);
    x3 = Square(Add(da, cb));
    z3 = Multiply(x1, Square(Subtract(da, cb)));
    x2 = Multiply(aa, bb);
    // (A - 2) / 4 for the curve's A = 486662.
    z2 = Multiply(e, Add(aa, MultiplySmall(e, 121665)));
  }
  ConditionalSwap(x2, x3, swap);
  ConditionalSwap(z2, z3, swap);

  const Key32 out = ToBytes(Multiply(x2, Invert(z2)));
  SecureWipe(k);
  WipeObject(x2);
  WipeObject(z2);
  WipeObject(x3);
  WipeObject(z3);
  return out;
}

Key32 X25519PublicKey(const Key32& scalar) {
  Key32 base{};
  base[0] = 9;
  return X25519(scalar, base);
}

bool SameBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  if (a.size() != b.size()) return false;
  std::uint8_t difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference |= a[i] ^ b[i];
  return difference == 0;
}

void SecureWipe(std::span<std::uint8_t> bytes) {
  volatile std::uint8_t* p = bytes.data();
  for (std::size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
}

}  // namespace qv::portable
