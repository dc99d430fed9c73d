/*
 * Turns random bits into a game code, brings a typed code back to the same normal form, and
 * derives the topic id and the MAC key from that form. Both sides must derive from the normal
 * form: its bytes are hashed as they stand, so a dash or a lower-case letter left in would lead to
 * another game.
 */
#include "remote/game_code.h"

#include <algorithm>

#include "remote/portable_crypto.h"

namespace qv {

std::string MakeGameCode(std::uint64_t random_bits) {
  std::string code(kCodeSymbols, '0');
  for (int i = 0; i < kCodeSymbols; ++i) {
    // The shift runs from 55 for the first symbol down to 0 for the last, so bits 60 to 63 are
    // ignored.
    code[i] = kCodeAlphabet[(random_bits >> (5 * (kCodeSymbols - 1 - i))) & 31];
  }
  return code;
}

std::string FormatGameCode(std::string_view normal_code) {
  std::string text = "QV";
  for (std::size_t i = 0; i < normal_code.size(); ++i) {
    if (i % 4 == 0) text += '-';
    text += normal_code[i];
  }
  return text;
}

std::optional<std::string> ReadGameCode(std::string_view text) {
  std::string symbols;
  for (char c : text) {
    if (c == '-' || c == ' ' || c == '\t') continue;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == 'O') c = '0';
    if (c == 'I' || c == 'L') c = '1';
    // Q and V are symbols too, so a typed prefix passes here and only the count below tells it
    // from the code.
    if (kCodeAlphabet.find(c) == std::string_view::npos) return std::nullopt;
    // More than a prefix and a code can never become one.
    if (symbols.size() == kCodeSymbols + 2) return std::nullopt;
    symbols += c;
  }
  if (symbols.size() == kCodeSymbols + 2 && symbols.starts_with("QV")) symbols.erase(0, 2);
  if (symbols.size() != kCodeSymbols) return std::nullopt;
  return symbols;
}

CodeKeys DeriveCodeKeys(std::string_view normal_code) {
  Bytes m = Pbkdf2Sha256(AsBytes(normal_code), AsBytes(kCodeSalt), kCodeIterations, 64);
  CodeKeys keys;
  // The id comes from the first 32-byte PBKDF2 block and the key from the second, so the public id
  // holds no byte of the key.
  keys.game_id = Hex(std::span(m).first(16));
  std::copy(m.begin() + 32, m.end(), keys.code_key.begin());
  portable::SecureWipe(m);
  return keys;
}

std::string GameTopic(std::string_view game_id, Side side) {
  std::string topic(kTopicPrefix);
  topic += game_id;
  topic += '/';
  topic += static_cast<char>(side);
  return topic;
}

std::optional<Side> TopicSide(std::string_view topic, std::string_view game_id) {
  for (Side side : {Side::kHost, Side::kGuest}) {
    if (topic == GameTopic(game_id, side)) return side;
  }
  return std::nullopt;
}

}  // namespace qv
