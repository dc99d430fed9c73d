/*
 * Turns a remote message into text and back. The text is a header line with kind and side, body
 * lines that depend on the kind, and a last line with an HMAC-SHA256 over everything before it.
 * FormatMessage writes that form. ReadMessage checks size, header, characters and MAC in turn, and
 * only then lets ReadBody parse the body through a Lines cursor, so an unauthenticated body is
 * never interpreted. The readers are strict about spelling and line order, so a change to the
 * lines of a kind must be made on both the writing and the reading side.
 */
#include "remote/remote_message.h"

#include <array>
#include <utility>
#include <vector>

namespace qv {
namespace {

// Read in both directions, by KindFromWord and by KindWord, so the words that are written and the
// words that are accepted cannot drift apart. A new word must be lower-case letters, at most
// kMaxKindWord of them, or ReadMessage refuses it before looking here.
constexpr std::array<std::pair<MessageKind, std::string_view>, 8> kKindWords = {{
    {MessageKind::kHello, "hello"},
    {MessageKind::kState, "state"},
    {MessageKind::kMove, "move"},
    {MessageKind::kBack, "back"},
    {MessageKind::kYes, "yes"},
    {MessageKind::kNo, "no"},
    {MessageKind::kBye, "bye"},
    {MessageKind::kGone, "gone"},
}};
// The trailing blank belongs to the prefix here and in kMacStart, so what remains after removing
// it starts at the value itself.
constexpr std::string_view kHeaderStart = "QV1 ";
constexpr std::string_view kMacStart = "mac ";
constexpr std::size_t kMaxKindWord = 16;
constexpr std::size_t kMaxProgramVersion = 32;

std::optional<MessageKind> KindFromWord(std::string_view word) {
  for (const auto& [kind, text] : kKindWords) {
    if (text == word) return kind;
  }
  return std::nullopt;
}

// The blank-separated fields of a line, none for a line with an empty field (two blanks in a
// row, or a blank at either end): there is one spelling of each line.
std::optional<std::vector<std::string_view>> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  while (true) {
    // With no blank left, find gives npos, and substr then takes the whole rest as the last field.
    // For "keys a  b" the fields "keys" and "a" are followed by an empty one, so the line is
    // refused.
    const std::size_t blank = line.find(' ');
    std::string_view field = line.substr(0, blank);
    if (field.empty()) return std::nullopt;
    fields.push_back(field);
    if (blank == std::string_view::npos) return fields;
    line.remove_prefix(blank + 1);
  }
}

// A count: "0", or up to nine digits without a leading zero.
std::optional<int> ReadCount(std::string_view text) {
  if (text.empty() || text.size() > static_cast<std::size_t>(kMaxCountDigits)) return std::nullopt;
  // Only "0" itself may start with a zero; "007" is refused, so that a number has one spelling.
  if (text.size() > 1 && text[0] == '0') return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // "120" runs through 1, 12 and 120. The limit on digits above keeps the value within a 32-bit
    // int, at most 999999999, so no overflow test is needed.
    value = value * 10 + (c - '0');
  }
  return value;
}

// The lines of a body, one at a time; every line of it ends with LF.
class Lines {
 public:
  // Holds a view, not a copy: the body must outlive this object and the lines and fields taken
  // from it.
  explicit Lines(std::string_view body) : rest_(body) {}
  std::optional<std::string_view> Next() {
    if (rest_.empty()) return std::nullopt;
    const std::size_t end = rest_.find('\n');
    std::string_view line = rest_.substr(0, end);
    // Relies on the LF being found, since npos + 1 would be 0 and the cursor would stand still.
    // The body that ReadMessage cuts out is either empty or ends with an LF, so one is found
    // whenever anything is left.
    rest_.remove_prefix(end + 1);
    return line;
  }
  // The line as "WORD V1 V2 ...", exactly `values` values; none for any other line or none left.
  std::optional<std::vector<std::string_view>> Expect(std::string_view word, std::size_t values) {
    // The line is used up even when it turns out not to match, so a caller cannot try another word
    // on it.
    std::optional<std::string_view> line = Next();
    if (!line) return std::nullopt;
    auto fields = Fields(*line);
    if (!fields || fields->size() != values + 1 || (*fields)[0] != word) return std::nullopt;
    // Drops the word, so that callers count the values from 0.
    fields->erase(fields->begin());
    return fields;
  }
  std::optional<int> ExpectCount(std::string_view word) {
    auto values = Expect(word, 1);
    return values ? ReadCount((*values)[0]) : std::nullopt;
  }
  std::optional<Key32> ExpectKey(std::string_view word) {
    auto values = Expect(word, 1);
    return values ? KeyFromHex((*values)[0]) : std::nullopt;
  }
  std::string_view Rest() const { return rest_; }
  bool Done() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

// The gen line is read only after a good turn line, and m is changed only when both are good.
bool ReadTurnAndGen(Lines& lines, RemoteMessage& m) {
  std::optional<int> turn = lines.ExpectCount("turn");
  std::optional<int> gen = turn ? lines.ExpectCount("gen") : std::nullopt;
  if (!gen) return false;
  m.turn = *turn;
  m.gen = *gen;
  return true;
}

bool ReadCell(Lines& lines, RemoteMessage& m) {
  std::optional<std::string_view> line = lines.Next();
  if (!line) return false;
  // Tested before splitting, because "cell none" has two fields where a real cell line such as
  // "cell 3 4 1" has four.
  if (*line == "cell none") {
    m.cell = kNoCell;
    return true;
  }
  auto fields = Fields(*line);
  if (!fields || fields->size() != 4 || (*fields)[0] != "cell") return false;
  std::optional<int> x = ReadCount((*fields)[1]);
  std::optional<int> y = ReadCount((*fields)[2]);
  std::optional<int> level = ReadCount((*fields)[3]);
  if (!x || !y || !level) return false;
  m.cell = {*x, *y, *level};
  // The counts alone only prove three non-negative numbers; IsCell decides whether together they
  // name a cell. On false the cell is already stored in m, but ReadMessage then drops the whole
  // message.
  return IsCell(m.cell);
}

// Expects the lines version, key and, from a guest, peer, in that order. It reads m.side, which
// must be set beforehand. A line "version 2 1.4" gives minor version 2 and program version "1.4";
// the program version cannot hold a blank, since that would make a third value.
bool ReadHello(Lines& lines, RemoteMessage& m) {
  auto version = lines.Expect("version", 2);
  if (!version) return false;
  std::optional<int> minor = ReadCount((*version)[0]);
  std::string_view program = (*version)[1];
  if (!minor || program.size() > kMaxProgramVersion) return false;
  m.minor_version = *minor;
  m.program_version = std::string(program);
  std::optional<Key32> key = lines.ExpectKey("key");
  if (!key) return false;
  m.key = *key;
  // Only the guest names the key it answers.
  if (m.side == Side::kGuest) {
    m.peer = lines.ExpectKey("peer");
    if (!m.peer) return false;
  }
  return true;
}

bool ReadState(Lines& lines, RemoteMessage& m) {
  if (!ReadTurnAndGen(lines, m)) return false;
  auto keys = lines.Expect("keys", 2);
  if (!keys) return false;
  std::optional<Key32> host = KeyFromHex((*keys)[0]);
  std::optional<Key32> guest = KeyFromHex((*keys)[1]);
  if (!host || !guest) return false;
  m.host_key = *host;
  m.guest_key = *guest;
  auto limit = lines.Expect("limit", 1);
  if (!limit) return false;
  std::optional<int> seconds = ReadCount((*limit)[0]);
  if (!seconds) return false;
  m.time_limit = *seconds;
  // The record is the game's to read: here it is only printable lines.
  m.record = std::string(lines.Rest());
  return true;
}

bool ReadBody(std::string_view body, RemoteMessage& m) {
  Lines lines(body);
  bool ok = false;
  switch (m.kind) {
    case MessageKind::kHello:
      ok = ReadHello(lines, m);
      break;
    case MessageKind::kState:
      // Returns directly, past the Done test at the end: the record is whatever follows the limit
      // line and is never marked as read, so that test would refuse each state that has one.
      return ReadState(lines, m);
    case MessageKind::kMove:
      ok = ReadTurnAndGen(lines, m) && ReadCell(lines, m);
      break;
    case MessageKind::kBack:
    case MessageKind::kYes:
    case MessageKind::kNo:
    case MessageKind::kBye:
      ok = ReadTurnAndGen(lines, m);
      break;
    case MessageKind::kGone: {
      std::optional<Key32> key = lines.ExpectKey("key");
      ok = key.has_value();
      if (key) m.key = *key;
      break;
    }
  }
  // Lines left over after the expected ones make the body malformed, even when all that came
  // before was good.
  return ok && lines.Done();
}

ReadResult Refuse(Refusal refusal) { return {std::nullopt, refusal}; }

}  // namespace

std::string_view KindWord(MessageKind kind) {
  for (const auto& [k, text] : kKindWords) {
    if (k == kind) return text;
  }
  return {};
}

bool UsesCodeKey(MessageKind kind) {
  return kind == MessageKind::kHello || kind == MessageKind::kGone;
}

std::string_view RefusalText(Refusal refusal) {
  switch (refusal) {
    case Refusal::kTooLarge:
      return "too large";
    case Refusal::kMalformed:
      return "malformed";
    case Refusal::kUnknownKind:
      return "unknown kind";
    case Refusal::kWrongSide:
      return "side does not match the topic";
    case Refusal::kNoMac:
      return "no MAC";
    case Refusal::kNoKey:
      return "no key to check it";
    case Refusal::kWrongMac:
      return "wrong MAC";
  }
  return "";
}

// Lines go out in the order in which the Read functions expect them. The side is written as its
// enum value cast to a character, and ReadMessage casts the character back, so the values must
// remain 'h' and 'g'.
std::string FormatMessage(const RemoteMessage& m, const Key32& mac_key) {
  std::string text(kHeaderStart);
  text += KindWord(m.kind);
  text += ' ';
  text += static_cast<char>(m.side);
  text += '\n';
  auto line = [&text](std::string_view word, std::string_view value) {
    text += word;
    text += ' ';
    text += value;
    text += '\n';
  };
  auto turn_and_gen = [&] {
    line("turn", std::to_string(m.turn));
    line("gen", std::to_string(m.gen));
  };
  switch (m.kind) {
    case MessageKind::kHello:
      line("version", std::to_string(m.minor_version) + ' ' + m.program_version);
      line("key", Hex(m.key));
      if (m.peer) line("peer", Hex(*m.peer));
      break;
    case MessageKind::kState:
      turn_and_gen();
      line("keys", Hex(m.host_key) + ' ' + Hex(m.guest_key));
      line("limit", std::to_string(m.time_limit));
      text += m.record;
      // Without this LF the MAC line would run on from the record's last line and no reader would
      // find it. A record "a" therefore comes back as "a" with an LF, while an empty record adds
      // nothing.
      if (!m.record.empty() && m.record.back() != '\n') text += '\n';
      break;
    case MessageKind::kMove:
      turn_and_gen();
      if (m.cell == kNoCell) {
        line("cell", "none");
      } else {
        line("cell", std::to_string(m.cell.x) + ' ' + std::to_string(m.cell.y) + ' ' +
                         std::to_string(m.cell.level));
      }
      break;
    case MessageKind::kBack:
    case MessageKind::kYes:
    case MessageKind::kNo:
    case MessageKind::kBye:
      turn_and_gen();
      break;
    case MessageKind::kGone:
      line("key", Hex(m.key));
      break;
  }
  // The MAC is computed as an argument, before line appends anything, so it covers the header and
  // body up to and including the last LF but nothing of the MAC line.
  line("mac", Hex(HmacSha256(mac_key, AsBytes(text))));
  return text;
}

// The order of the checks decides which refusal is reported. The key is asked for only once the
// kind is known and the MAC line is well formed, and the body is parsed only once the MAC has
// matched.
ReadResult ReadMessage(std::string_view bytes, Side topic_side, const MacKeyLookup& key_for) {
  // The kind is not known yet, so the limit for a state applies first; other kinds meet their own
  // limit once the word is read.
  if (bytes.size() > kMaxStateBytes) return Refuse(Refusal::kTooLarge);
  const std::size_t header_end = bytes.find('\n');
  if (header_end == std::string_view::npos) return Refuse(Refusal::kMalformed);
  std::string_view header = bytes.substr(0, header_end);
  if (!header.starts_with(kHeaderStart)) return Refuse(Refusal::kMalformed);
  header.remove_prefix(kHeaderStart.size());
  const std::size_t blank = header.find(' ');
  if (blank == std::string_view::npos) return Refuse(Refusal::kMalformed);
  std::string_view word = header.substr(0, blank);
  std::string_view side_text = header.substr(blank + 1);
  if (word.empty() || word.size() > kMaxKindWord) return Refuse(Refusal::kMalformed);
  for (char c : word) {
    if (c < 'a' || c > 'z') return Refuse(Refusal::kMalformed);
  }
  if (side_text != "h" && side_text != "g") return Refuse(Refusal::kMalformed);
  std::optional<MessageKind> kind = KindFromWord(word);
  // A well-formed word that is not in the table is told apart from a garbled header.
  if (!kind) return Refuse(Refusal::kUnknownKind);
  if (*kind != MessageKind::kState && bytes.size() > kMaxMessageBytes) {
    return Refuse(Refusal::kTooLarge);
  }
  const Side side = static_cast<Side>(side_text[0]);
  if (side != topic_side) return Refuse(Refusal::kWrongSide);
  for (char c : bytes) {
    // LF is the only control character let through, so CR and tab are refused. Bytes above 127
    // fail whether char is signed (they are below ' ') or not (they are above '~').
    if (c != '\n' && (c < ' ' || c > '~')) return Refuse(Refusal::kMalformed);
  }
  // Nothing may follow the MAC line's LF, so the message ends with one, and the MAC line is the
  // line before it; the header's LF is there, so the search stays inside the bytes.
  if (bytes.back() != '\n') return Refuse(Refusal::kMalformed);
  // Starting at size - 2 skips the final LF. For "QV1 bye h", "turn 3" and "gen 1", the header's
  // LF is at 9, the MAC line starts at 23, and the body is the 13 bytes from 10. With a header
  // alone rfind gives npos, which wraps to 0 and is refused below as having no MAC.
  const std::size_t mac_start = bytes.rfind('\n', bytes.size() - 2) + 1;
  if (mac_start <= header_end) return Refuse(Refusal::kNoMac);
  std::string_view mac_line = bytes.substr(mac_start, bytes.size() - 1 - mac_start);
  if (!mac_line.starts_with(kMacStart)) return Refuse(Refusal::kNoMac);
  std::optional<Key32> mac = KeyFromHex(mac_line.substr(kMacStart.size()));
  if (!mac) return Refuse(Refusal::kMalformed);
  std::optional<Key32> key = key_for(*kind);
  if (!key) return Refuse(Refusal::kNoKey);
  if (!SameBytes(*mac, HmacSha256(*key, AsBytes(bytes.substr(0, mac_start))))) {
    return Refuse(Refusal::kWrongMac);
  }
  RemoteMessage m;
  m.kind = *kind;
  // Must be set before ReadBody, which picks the reader by kind and, in a hello, looks for the
  // peer line by side.
  m.side = side;
  if (!ReadBody(bytes.substr(header_end + 1, mac_start - header_end - 1), m)) {
    return Refuse(Refusal::kMalformed);
  }
  // The message being present is what marks success; the refusal beside it merely fills the second
  // member.
  return {std::move(m), Refusal::kMalformed};
}

}  // namespace qv
