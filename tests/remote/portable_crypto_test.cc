/*
 * Holds the portable hash, key-derivation and X25519 code to fixed answers, and to the qv::
 * functions of the same names on pseudo-random inputs. Inside namespace qv an unqualified call
 * such as HmacSha256 reaches the qv:: function, so the portable:: prefix is what decides which
 * side of a comparison is under test. Random inputs come from a Stream local to each test and
 * started from one fixed state, so a failure recurs with the same bytes whichever tests run. The
 * order of draws matters: one more draw early in a test changes the inputs after it.
 */
#include "remote/portable_crypto.h"

#include <gtest/gtest.h>

#include <string>

#include "remote/remote_crypto.h"

namespace qv {
namespace {

// value() throws when the text is not a valid key, so a mistyped vector stops the test instead of
// being compared as some other key.
Key32 Key(std::string_view hex) { return KeyFromHex(hex).value(); }

// A fixed stream of bytes, so that every run compares the same inputs.
class Stream {
 public:
  // The state moves by a constant and wraps modulo 2^64; the mixing works on the copy z, so it
  // never feeds back into the state.
  std::uint64_t Next() {
    // splitmix64
    state_ += 0x9e3779b97f4a7c15;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1, so n must not be 0. Lengths drawn with it can be 0: Below(150) spans 0 to
  // 149, which brings empty keys and salts into the comparisons.
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
  Bytes Take(std::size_t count) {
    Bytes bytes(count);
    // Each byte costs one whole step of the stream and keeps its low eight bits; Take(0) leaves
    // the stream where it was.
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(Next());
    return bytes;
  }
  Key32 TakeKey() {
    Key32 key;
    for (std::uint8_t& b : key) b = static_cast<std::uint8_t>(Next());
    return key;
  }

 private:
  std::uint64_t state_ = 20270102;
};

TEST(PortableCrypto, Sha256OfTheStandardMessages) {
  struct Case {
    std::string message;
    std::string digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 448 bits: the length no longer fits the first block after the padding's 1.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(portable::Sha256Of(AsBytes(c.message))), c.digest) << c.message;
  }
}

TEST(PortableCrypto, Sha256FedInPiecesIsSha256OfTheWhole) {
  Stream stream;
  // 200 bytes are three 64-byte blocks and 8 bytes over, so the pieces meet both full blocks and a
  // partly filled last one.
  const Bytes message = stream.Take(200);
  const Key32 whole = portable::Sha256Of(message);
  for (std::size_t first = 0; first <= message.size(); first += 7) {
    for (std::size_t second : {std::size_t{0}, std::size_t{1}, std::size_t{64}}) {
      // Capping at the message's end keeps both subspans in range: with first 196 and second 64,
      // middle is 200, the second piece has 4 bytes and the third is empty.
      const std::size_t middle = std::min(first + second, message.size());
      portable::Sha256 hash;
      hash.Update(std::span(message).first(first));
      hash.Update(std::span(message).subspan(first, middle - first));
      hash.Update(std::span(message).subspan(middle));
      EXPECT_EQ(hash.Finish(), whole) << first << " " << second;
    }
  }
}

TEST(PortableCrypto, X25519OfKnownScalarsAndPoints) {
  struct Case {
    std::string scalar;
    std::string u;
    std::string out;
  };
  const Case cases[] = {
      {"a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4",
       "e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c",
       "c3da55379de9c6908e94ea4df28d084f32eccf03491c71f754b4075577a28552"},
      // The top bit of this u is set and must be ignored.
      {"4b66e9d4d1b4673c5ad22691957d6af5c11b6421e0ea01d42ca4169e7918ba0d",
       "e5210f12786811d3f4b7959d0538ae2c31dbe7106fc03c3efc4cd549c715a493",
       "95cbde9476e8907d7aade45cb4b873f88b595a68799fa152e6f8f7647aac7957"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(portable::X25519(Key(c.scalar), Key(c.u))), c.out) << c.scalar;
  }
}

TEST(PortableCrypto, X25519IteratedAThousandTimes) {
  // k and u start as 9; each round, u takes k and k takes X25519(k, u).
  Key32 k{9};
  // The braces set byte 0 to 9 and the rest to zero, which is the number 9 because X25519 reads
  // its inputs with the lowest byte first.
  Key32 u{9};
  for (int round = 1; round <= 1000; ++round) {
    // Both inputs must be the old ones, so the result waits here until u has taken the old k.
    const Key32 next = portable::X25519(k, u);
    u = k;
    k = next;
    // The value after one round tells a fault in a single multiplication from one that shows only
    // on some later input.
    if (round == 1) {
      EXPECT_EQ(Hex(k), "422c8e7a6227d7bca1350b3e2bb7279f7897b87bb6854b783c60e80311ae3079");
    }
  }
  EXPECT_EQ(Hex(k), "684cf59ba83309552800ef566f2f4d3c1c3887c49360e3875f2eb94d99532c51");
}

TEST(PortableCrypto, X25519DiffieHellmanOfAliceAndBob) {
  const Key32 alice = Key("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
  const Key32 bob = Key("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
  const Key32 alice_public = portable::X25519PublicKey(alice);
  const Key32 bob_public = portable::X25519PublicKey(bob);
  EXPECT_EQ(Hex(alice_public), "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
  EXPECT_EQ(Hex(bob_public), "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
  const std::string shared = "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742";
  // The public keys computed above are used here, so both sides run the whole exchange and must
  // meet at one secret.
  EXPECT_EQ(Hex(portable::X25519(alice, bob_public)), shared);
  EXPECT_EQ(Hex(portable::X25519(bob, alice_public)), shared);
}

TEST(PortableCrypto, X25519TakesAUAtOrAboveP) {
  // p + 9 and p + 9 with the top bit set are the base point 9.
  const Key32 scalar = Key("a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4");
  const Key32 base = portable::X25519PublicKey(scalar);
  // With the lowest byte first, p = 2^255 - 19 is ed, thirty ff and 7f. Adding 9 turns ed into f6;
  // setting the top bit turns the last 7f into ff. A correct reading masks that bit and reduces
  // modulo p, which leaves 9 in both cases.
  for (const std::string u : {"f6ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
                              "f6ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"}) {
    EXPECT_EQ(portable::X25519(scalar, Key(u)), base) << u;
    EXPECT_EQ(X25519KeyPair(scalar).SharedSecret(Key(u)), base) << u;
  }
}

// Points of small order, some of them spelled at or above p: every scalar takes them to 0,
// and the key pair refuses the secret they give, on either backend.
TEST(PortableCrypto, X25519OfAPointOfSmallOrderIsZeroAndRefused) {
  const std::string points[] = {
      "0000000000000000000000000000000000000000000000000000000000000000",  // 0
      "0100000000000000000000000000000000000000000000000000000000000000",  // 1
      "e0eb7a7c3b41b8ae1656e3faf19fc46ada098deb9c32b1fd866205165f49b800",  // order 8
      "5f9c95bca3508c24b1d0b1559c83ef5b04445cc4581c8e86d8224eddd09f1157",  // order 8
      "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",  // p - 1, order 2
      "edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",  // p, that is 0
      "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",  // p + 1, that is 1
      "edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",  // p with the top bit
  };
  Stream stream;
  for (const std::string& point : points) {
    const Key32 scalar = stream.TakeKey();
    // The bare function hands back the zero as an ordinary result; it is SharedSecret that turns
    // it into a refusal, so code calling X25519 directly gets no such check.
    EXPECT_EQ(portable::X25519(scalar, Key(point)), Key32{}) << point;
    EXPECT_FALSE(X25519KeyPair(scalar).SharedSecret(Key(point))) << point;
  }
}

// The portable primitives against OpenSSL's (the desktop build's qv:: functions) on a few
// hundred inputs whose lengths cross the block's edges at 55, 56 and 64 bytes.
TEST(PortableCrypto, HmacSha256AgreesWithOpenSsl) {
  Stream stream;
  // HMAC hashes the data after one full 64-byte block made from the key, so the padding edges fall
  // at the same data lengths as for a bare message.
  for (std::size_t length = 0; length <= 300; ++length) {
    // Up to 149 bytes, so keys fall on both sides of the 64-byte block; a longer one is hashed
    // before use.
    const Bytes key = stream.Take(stream.Below(150));
    const Bytes data = stream.Take(length);
    EXPECT_EQ(portable::HmacSha256(key, data), HmacSha256(key, data))
        << "key " << key.size() << ", data " << length;
  }
}

TEST(PortableCrypto, HkdfSha256AgreesWithOpenSsl) {
  Stream stream;
  for (int round = 0; round < 300; ++round) {
    const Bytes ikm = stream.Take(stream.Below(100));
    const Bytes salt = stream.Take(stream.Below(100));
    const Bytes info = stream.Take(stream.Below(100));
    // 1 to 200 bytes, at most seven 32-byte blocks with the last often cut short; the refused
    // lengths have a test of their own.
    const std::size_t length = 1 + stream.Below(200);
    EXPECT_EQ(portable::HkdfSha256(ikm, salt, info, length), HkdfSha256(ikm, salt, info, length))
        << "ikm " << ikm.size() << ", salt " << salt.size() << ", info " << info.size()
        << ", length " << length;
  }
}

TEST(PortableCrypto, HkdfSha256LengthLimits) {
  const Bytes ikm = {1, 2, 3};
  // HKDF numbers its blocks with one byte, from 1 to 255, so 255 * 32 = 8160 bytes is the longest
  // output and 8161 must be refused. Zero is refused too.
  for (std::size_t length : {std::size_t{0}, std::size_t{255 * 32 + 1}}) {
    EXPECT_FALSE(portable::HkdfSha256(ikm, {}, {}, length)) << length;
  }
  const std::optional<Bytes> longest = portable::HkdfSha256(ikm, {}, {}, 255 * 32);
  // Without this, two refusals would pass the next comparison, since empty optionals are equal.
  ASSERT_TRUE(longest);
  EXPECT_EQ(longest, HkdfSha256(ikm, {}, {}, 255 * 32));
}

TEST(PortableCrypto, Pbkdf2Sha256AgreesWithOpenSsl) {
  Stream stream;
  for (int round = 0; round < 300; ++round) {
    const Bytes password = stream.Take(stream.Below(150));
    const Bytes salt = stream.Take(stream.Below(100));
    // One to three rounds: one gives the first HMAC alone, two and three also run the chain that
    // is XORed into it.
    const int iterations = 1 + static_cast<int>(stream.Below(3));
    // Up to 100 bytes, which takes four 32-byte blocks, so the block counter and the cut of the
    // last block are compared as well.
    const std::size_t length = 1 + stream.Below(100);
    EXPECT_EQ(portable::Pbkdf2Sha256(password, salt, iterations, length),
              Pbkdf2Sha256(password, salt, iterations, length))
        << "password " << password.size() << ", salt " << salt.size() << ", iterations "
        << iterations << ", length " << length;
  }
}

TEST(PortableCrypto, X25519AgreesWithOpenSsl) {
  Stream stream;
  for (int round = 0; round < 300; ++round) {
    // Random scalars do not come with X25519's fixed bits already set, and about half the random
    // peers have the top bit set, so both implementations must treat those bits alike.
    const Key32 scalar = stream.TakeKey();
    const Key32 peer = stream.TakeKey();
    const X25519KeyPair pair(scalar);
    EXPECT_EQ(portable::X25519PublicKey(scalar), pair.PublicKey()) << Hex(scalar);
    // SharedSecret gives an optional; a refusal would compare unequal to the key and fail here.
    EXPECT_EQ(portable::X25519(scalar, peer), pair.SharedSecret(peer))
        << Hex(scalar) << " " << Hex(peer);
  }
}

}  // namespace
}  // namespace qv
