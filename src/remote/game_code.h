#pragma once
// The game code of a remote game and what is derived from it. The code is the game's secret and
// never travels: the broker sees only the game id in the topics, and every message carries a MAC
// under a key that only the code gives.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "remote/remote_crypto.h"

namespace qv {

// The symbols of a code: 32 of them, 5 bits each, without I, L, O and U, which read as 1, 1, 0
// or as a V in a bad light.
inline constexpr std::string_view kCodeAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
inline constexpr int kCodeSymbols = 12;  // 60 bits
inline constexpr int kCodeIterations = 100000;
inline constexpr std::string_view kCodeSalt = "quorvinta/1";
inline constexpr std::string_view kTopicPrefix = "quorvinta/1/";

// The two sides of a remote game, written as on the wire.
enum class Side : char { kHost = 'h', kGuest = 'g' };

// The normal form of the code made from the low 60 bits of `random_bits`, the first symbol from
// the highest five of them.
std::string MakeGameCode(std::uint64_t random_bits);

// "QV-XXXX-XXXX-XXXX" of a code in normal form.
std::string FormatGameCode(std::string_view normal_code);

// The normal form of a code as a player types it: dashes and blanks are ignored, lower case is
// upper case, O is 0, I and L are 1. A leading QV is dropped when fourteen symbols are left, so
// that a code whose own symbols begin with QV reads as it is. None for any other character or
// any other number of symbols.
std::optional<std::string> ReadGameCode(std::string_view text);

// What the code gives: the game id in the topics (32 lower-case hex digits) and K_code, the key
// of the MACs of `hello` and `gone`. PBKDF2 makes each guess at a code as dear as it is to a
// player who joins once.
struct CodeKeys {
  std::string game_id;
  Key32 code_key{};
};
CodeKeys DeriveCodeKeys(std::string_view normal_code);

// "quorvinta/1/<game id>/h" or ".../g".
std::string GameTopic(std::string_view game_id, Side side);

// The side whose topic of the game `topic` is; none for a topic of no side of this game.
std::optional<Side> TopicSide(std::string_view topic, std::string_view game_id);

}  // namespace qv
