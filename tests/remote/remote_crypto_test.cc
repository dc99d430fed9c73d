/*
 * Pins the hashing, key derivation and X25519 agreement of a remote game to known answers, then
 * checks the rules around them: which peers, lengths and key texts are refused, and what a
 * moved-from pair still holds. The steps follow the way a session key is made: a key pair and the
 * peer's public key give a shared secret, which SessionKey combines with the code's key and both
 * public keys. The key constants in the middle serve the tests after them.
 */
#include "remote/remote_crypto.h"

#include <gtest/gtest.h>

#include <string>

#include "remote/game_code.h"

namespace qv {
namespace {

Bytes FromHex(std::string_view hex) {
  Bytes bytes;
  // Takes two digits at a time and drops an odd last one: "abc" gives the single byte 0xab. Unlike
  // Key, it accepts any length.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(
        static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

// The constants below call this before main, where nothing catches the exception value() throws on
// a bad key, so a wrong digit there ends the program before any test runs.
Key32 Key(std::string_view hex) { return KeyFromHex(hex).value(); }

// The parentheses choose the vector's count-and-value constructor; braces would ask for a list of
// two bytes.
Bytes Repeated(std::uint8_t byte, std::size_t count) { return Bytes(count, byte); }

TEST(RemoteCrypto, HmacSha256MatchesRfc4231) {
  struct Case {
    Bytes key;
    std::string data;
    std::string mac;
  };
  const Case cases[] = {
      {Repeated(0x0b, 20), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {Bytes{'J', 'e', 'f', 'e'}, "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      // A key longer than the hash's block is hashed first.
      {Repeated(0xaa, 131), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(HmacSha256(c.key, AsBytes(c.data))), c.mac) << c.data;
  }
}

TEST(RemoteCrypto, Pbkdf2Sha256MatchesRfc7914) {
  // 64 bytes are two blocks of SHA-256 output, so the block counter is checked along with the
  // rounds.
  EXPECT_EQ(Hex(Pbkdf2Sha256(AsBytes("passwd"), AsBytes("salt"), 1, 64)),
            "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
            "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
  EXPECT_EQ(Hex(Pbkdf2Sha256(AsBytes("Password"), AsBytes("NaCl"), 80000, 64)),
            "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
            "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d");
}

TEST(RemoteCrypto, HkdfSha256MatchesRfc5869Case1) {
  Bytes salt = FromHex("000102030405060708090a0b0c");
  Bytes info = FromHex("f0f1f2f3f4f5f6f7f8f9");
  // 42 bytes are one block of 32 and the first 10 bytes of a second.
  std::optional<Bytes> okm = HkdfSha256(Repeated(0x0b, 22), salt, info, 42);
  ASSERT_TRUE(okm);
  EXPECT_EQ(Hex(*okm),
            "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865");
  // One byte past the 255 blocks HKDF can number is refused outright, not shortened.
  EXPECT_FALSE(HkdfSha256(Repeated(0x0b, 22), salt, info, 255 * 32 + 1));
}

// RFC 7748 section 6.1: Alice's and Bob's keys and their shared secret.
const Key32 kAlicePrivate = Key("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
const Key32 kAlicePublic = Key("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
const Key32 kBobPrivate = Key("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
const Key32 kBobPublic = Key("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
const Key32 kShared = Key("4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742");

TEST(RemoteCrypto, X25519MatchesRfc7748) {
  X25519KeyPair alice(kAlicePrivate);
  X25519KeyPair bob(kBobPrivate);
  EXPECT_EQ(alice.PublicKey(), kAlicePublic);
  EXPECT_EQ(bob.PublicKey(), kBobPublic);
  EXPECT_EQ(alice.SharedSecret(kBobPublic), kShared);
  EXPECT_EQ(bob.SharedSecret(kAlicePublic), kShared);
}

TEST(RemoteCrypto, X25519RefusesAPeerOfSmallOrder) {
  // 0 and 1 are points of small order: every private key gives the all-zero secret with them.
  X25519KeyPair alice(kAlicePrivate);
  Key32 zero{};
  Key32 one{};
  // Byte 0 is the lowest, so this makes the number 1.
  one[0] = 1;
  EXPECT_FALSE(alice.SharedSecret(zero));
  EXPECT_FALSE(alice.SharedSecret(one));
}

TEST(RemoteCrypto, AMovedFromPairHoldsNoPrivateKey) {
  X25519KeyPair alice(kAlicePrivate);
  // The move has to clear the source's key itself: moving a plain array of bytes only copies it.
  X25519KeyPair taken(std::move(alice));
  EXPECT_EQ(taken.PrivateKey(), kAlicePrivate);
  EXPECT_EQ(alice.PrivateKey(), Key32{});  // NOLINT(bugprone-use-after-move): that is the point
}

// The session key of the two RFC 7748 keys in the game of code 0123456789AB, host Alice, guest
// Bob (docs/remote.md gives the same figures for other programs to check against).
TEST(RemoteCrypto, SessionKeyOfTheProtocol) {
  const CodeKeys code = DeriveCodeKeys("0123456789AB");
  // The host's public key goes before the guest's. Both programs must pass them so, whichever side
  // they play, or their session keys differ.
  EXPECT_EQ(Hex(SessionKey(kShared, code.code_key, kAlicePublic, kBobPublic)),
            "360a3863d365cf2317fa5ff5f3c3638088d0c04095919c216bd3c7df5c479314");
  // The order of the keys in the info counts: the sides cannot be swapped.
  EXPECT_NE(SessionKey(kShared, code.code_key, kAlicePublic, kBobPublic),
            SessionKey(kShared, code.code_key, kBobPublic, kAlicePublic));
}

TEST(RemoteCrypto, HexAndKeys) {
  const Bytes bytes = {0x00, 0x0f, 0xa5, 0xff};
  EXPECT_EQ(Hex(bytes), "000fa5ff");
  const std::string hex = Hex(kAlicePublic);
  EXPECT_EQ(KeyFromHex(hex), kAlicePublic);
  std::string upper = hex;
  // The second digit was 5, so the text still has 64 hex digits and its capital letter is the one
  // reason to refuse it.
  upper[1] = 'A';
  for (const std::string& bad :
       {hex.substr(1), hex + "0", upper, "g" + hex.substr(1), std::string()}) {
    // In turn: 63 digits, 65 digits, a capital, a letter beyond f at the right length, and no text
    // at all.
    EXPECT_FALSE(KeyFromHex(bad)) << bad;
  }
}

TEST(RemoteCrypto, SameBytes) {
  const Bytes a = {1, 2, 3};
  const Bytes b = {1, 2, 4};
  // A prefix of a, so comparing just the bytes both have would wrongly call them equal.
  const Bytes shorter = {1, 2};
  EXPECT_TRUE(SameBytes(a, a));
  EXPECT_FALSE(SameBytes(a, b));
  EXPECT_FALSE(SameBytes(a, shorter));
}

}  // namespace
}  // namespace qv
