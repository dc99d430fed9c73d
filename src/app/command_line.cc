/*
 * Turns a program's arguments into a CommandLine by way of tables in which each row ties an
 * option's names to the function that stores its value. ReadCommandLine copies argv and passes it
 * to ParseCommandLine, which finds the row, settles from its Value kind where the value comes
 * from, and lets the row's setter check and store it. A setter answers with an error text, and the
 * first one that is not empty ends the parse. OptionsHelp prints the same rows, so what is parsed
 * and what is documented come from one table. GameText and Remote read the filled fields and
 * belong after the parse.
 */
#include "app/command_line.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ostream>

#include "platform/mqtt_connection.h"
#include "remote/game_code.h"

namespace qv {
namespace {

using Value = OptionRow::Value;

// Beyond this a window of 640x480 pixels would not fit any screen made.
constexpr int kLargestScale = 16;
// Where the help texts of --help begin.
constexpr std::size_t kHelpColumn = 24;

// Only notes the wish. ReadCommandLine answers it after the whole line has parsed, so "--help
// --bogus" is still an error with status 2.
std::string SetHelp(CommandLine& line, std::optional<std::string_view>) {
  line.help = true;
  return {};
}

std::string SetVersion(CommandLine& line, std::optional<std::string_view>) {
  line.version = true;
  return {};
}

std::string SetScale(CommandLine& line, std::optional<std::string_view> given) {
  const std::string_view value = given.value_or("");
  int n = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  // from_chars skips no blanks and takes no plus sign. The test of `end` refuses text after the
  // number: "2x" reads 2 but stops at the x. An empty value or one too large for int comes back in
  // `ec`.
  if (ec != std::errc() || end != value.data() + value.size() || n < 1 || n > kLargestScale) {
    return "--scale takes a whole number from 1 to " + std::to_string(kLargestScale) + ", not '" +
           std::string(value) + "'";
  }
  line.scale = n;
  return {};
}

std::string SetFullscreen(CommandLine& line, std::optional<std::string_view>) {
  line.fullscreen = true;
  return {};
}

std::string SetEga(CommandLine& line, std::optional<std::string_view>) {
  line.ega = true;
  return {};
}

// Keeps three cases apart: the field stays unset without the option, holds an empty text for
// "--data-dir" alone, and holds the name for "--data-dir=DIR".
std::string SetDataDir(CommandLine& line, std::optional<std::string_view> value) {
  // "--data-dir" alone is the user's data directory; "--data-dir=" names none.
  if (value && value->empty()) return "--data-dir= needs a directory name";
  line.data_dir = std::string(value.value_or(""));
  return {};
}

// "--strong" alone gives 500 and "--strong=800" gives 800. In "--strong 800" the 800 is left as a
// word for the game, because an optional value is taken only after an equals sign.
std::string SetStrong(CommandLine& line, std::optional<std::string_view> given) {
  if (!given) {
    line.strong_ms = kDefaultStrongMs;
    return {};
  }
  const std::string_view value = *given;
  int n = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (ec != std::errc() || end != value.data() + value.size() || n < 1 || n > kLongestStrongMs) {
    return "--strong takes a whole number of milliseconds from 1 to " +
           std::to_string(kLongestStrongMs) + ", not '" + std::string(value) + "'";
  }
  line.strong_ms = n;
  return {};
}

std::string SetAids(CommandLine& line, std::optional<std::string_view>) {
  line.aids = true;
  return {};
}

// Checks only that there is a name; whether the file can be written is not tested here.
std::string SetRecord(CommandLine& line, std::optional<std::string_view> value) {
  if (!value || value->empty()) return "--record needs a file name";
  line.record = std::string(*value);
  return {};
}

std::string SetRemote(CommandLine& line, std::optional<std::string_view> value) {
  // The default address goes through the same check as a given one. The text itself is stored, not
  // the parsed result.
  const std::string url(value.value_or(kDefaultBrokerUrl));
  if (!ParseBrokerUrl(url)) {
    return "--remote takes mqtt://HOST[:PORT] or mqtts://HOST[:PORT], not '" + url + "'";
  }
  line.remote = url;
  return {};
}

std::string SetRemoteCa(CommandLine& line, std::optional<std::string_view> value) {
  if (!value || value->empty()) return "--remote-ca needs a file name";
  line.remote_ca = std::string(*value);
  return {};
}

// A code is the game's secret: a bad one is refused without repeating it.
std::string ReadCode(std::string_view option, std::optional<std::string_view> value,
                     std::optional<std::string>& code) {
  // A missing value and an unreadable one both end up as nullopt, so one message serves both.
  // `code` is written only on success, and then in the normal form, not as typed.
  std::optional<std::string> normal = value ? ReadGameCode(*value) : std::nullopt;
  if (!normal) {
    return "--" + std::string(option) + " takes a game code of twelve symbols (QV-XXXX-XXXX-XXXX)";
  }
  code = *normal;
  return {};
}

std::string SetCode(CommandLine& line, std::optional<std::string_view> value) {
  return ReadCode("code", value, line.code);
}

std::string SetJoin(CommandLine& line, std::optional<std::string_view> value) {
  return ReadCode("join", value, line.join);
}

// Rows that stand in more than one table are defined once, so that their names and help texts
// cannot drift apart.
constexpr OptionRow kHelp{"help", 'h', Value::kNone, "", "show this help and exit", SetHelp};
constexpr OptionRow kVersion{"version", 'V', Value::kNone, "", "show the version and exit",
                             SetVersion};

// The help text spells out 500 and 10000. Change it together with kDefaultStrongMs and
// kLongestStrongMs, which SetStrong goes by.
constexpr OptionRow kStrong{"strong",
                            0,
                            Value::kOptional,
                            "MS",
                            "skill level 4, \"Deep thought\", looks ahead: it searches\n"
                            "up to MS milliseconds a move\n(default 500, at most 10000)",
                            SetStrong};

constexpr OptionRow kAids{"aids",
                          0,
                          Value::kNone,
                          "",
                          "turn the playing aids on for this run (AIDS in the\n"
                          "options menu keeps them on or off across runs)",
                          SetAids};

// The default address in this help text repeats kDefaultBrokerUrl and has to be changed with it.
constexpr OptionRow kRemote{"remote",
                            0,
                            Value::kOptional,
                            "URL",
                            "\"2 Player remote\" plays across the MQTT broker at URL\n"
                            "(default mqtt://127.0.0.1:1883; mqtts:// for TLS)",
                            SetRemote};
constexpr OptionRow kRemoteCa{"remote-ca",
                              0,
                              Value::kRequired,
                              "FILE",
                              "trust the certificate authority in FILE for mqtts://",
                              SetRemoteCa};
constexpr OptionRow kCode{"code",
                          0,
                          Value::kRequired,
                          "CODE",
                          "host remote games under CODE, agreed beforehand,\ninstead of a new one",
                          SetCode};
constexpr OptionRow kJoin{
    "join", 0, Value::kRequired, "CODE", "join the remote game of CODE at start-up", SetJoin};

// OptionsHelp lists the rows in this order. Names must be unique within a table, since the lookups
// return the first match and a later duplicate would never be reached.
constexpr OptionRow kGameOptions[] = {
    {"scale", 's', Value::kRequired, "N",
     "open the window at N times 640x480\n(default: the largest that fits the screen)", SetScale},
    {"fullscreen", 'f', Value::kNone, "", "start fullscreen (Alt+Enter or F11 toggles it)",
     SetFullscreen},
    {"ega", 0, Value::kNone, "", "play at 640x350, as on an EGA display", SetEga},
    {"data-dir", 0, Value::kOptional, "DIR",
     "keep the game's files in DIR, made when missing;\nwithout DIR in $XDG_DATA_HOME/quorvinta\n"
     "(~/.local/share/quorvinta when XDG_DATA_HOME is unset)",
     SetDataDir},
    kStrong,
    kAids,
    kRemote,
    kRemoteCa,
    kCode,
    kJoin,
    {"record", 0, Value::kRequired, "FILE",
     "write the session's mouse and keyboard input to FILE\nas a script for quorvinta-headless",
     SetRecord},
    kHelp,
    kVersion,
};

constexpr OptionRow kRunnerOptions[] = {kHelp, kVersion};
// An option without a row here, such as --scale or --help, is refused as unknown when a line is
// parsed against this table.
constexpr OptionRow kPlayOptions[] = {kStrong, kAids, kRemote, kRemoteCa, kCode, kJoin};

// Matches whole names only: "--full" does not find --fullscreen. The pointer leads into the
// caller's table.
const OptionRow* FindLong(std::span<const OptionRow> options, std::string_view name) {
  for (const OptionRow& o : options) {
    if (o.name == name) return &o;
  }
  return nullptr;
}

const OptionRow* FindShort(std::span<const OptionRow> options, char name) {
  for (const OptionRow& o : options) {
    // Rows without a short name hold 0, so the first test keeps a zero character in an argument
    // from matching one of them.
    if (o.short_name != 0 && o.short_name == name) return &o;
  }
  return nullptr;
}

// Overwrites `error` each time, so a good value also clears any text left there before.
bool Apply(const OptionRow& option, CommandLine& line, std::optional<std::string_view> value,
           std::string& error) {
  error = option.apply(line, value);
  return error.empty();
}

}  // namespace

// --code or --join alone is enough to ask for the default broker, while --remote-ca alone leaves
// broker_url as RemoteSettings has it. The other settings become empty texts when not given.
RemoteSettings CommandLine::Remote() const {
  RemoteSettings settings;
  if (remote) {
    settings.broker_url = *remote;
  } else if (code || join) {
    settings.broker_url = std::string(kDefaultBrokerUrl);
  }
  settings.ca_file = remote_ca.value_or("");
  settings.code = code.value_or("");
  settings.join = join.value_or("");
  return settings;
}

std::string CommandLine::GameText() const {
  std::string text;
  for (const std::string& word : words) {
    // The blank goes in only once there is text, so empty words at the front vanish: "" and "a"
    // give "a", but "a", "" and "b" give "a", two blanks and "b".
    if (!text.empty()) text += ' ';
    text += word;
  }
  return text;
}

std::span<const OptionRow> GameOptions() { return kGameOptions; }
std::span<const OptionRow> RunnerOptions() { return kRunnerOptions; }
std::span<const OptionRow> PlayOptions() { return kPlayOptions; }

// `line` is not reset: words are appended, and of an option given twice the last value stays.
// After a false return it holds whatever was set before the error.
bool ParseCommandLine(std::span<const std::string> args, std::span<const OptionRow> options,
                      CommandLine& line, std::string& error) {
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // The length test makes a lone "-" and an empty argument words, and makes arg[1] good to read
    // below. A word that begins with a dash, such as "-5", has to follow "--".
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      line.words.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    if (arg[1] == '-') {
      const std::string_view body = std::string_view(arg).substr(2);
      const std::size_t equals = body.find('=');
      // Without an equals sign substr gets npos and takes the whole body. Only the first one
      // splits, so a value may contain more: "--record=a=b" gives the name "record" and the value
      // "a=b".
      const std::string_view name = body.substr(0, equals);
      const OptionRow* option = FindLong(options, name);
      if (option == nullptr) {
        error = "unknown option --" + std::string(name);
        return false;
      }
      if (equals != std::string_view::npos) {
        if (option->value == Value::kNone) {
          error = "--" + std::string(name) + " takes no value";
          return false;
        }
        if (!Apply(*option, line, body.substr(equals + 1), error)) return false;
      } else if (option->value == Value::kRequired) {
        // The next argument is taken whatever it looks like, so "--record --ega" names a file
        // "--ega" and does not set ega.
        if (i + 1 == args.size()) {
          error = "--" + std::string(name) + " needs a value";
          return false;
        }
        if (!Apply(*option, line, args[++i], error)) return false;
      } else if (!Apply(*option, line, std::nullopt, error)) {
        return false;
      }
      continue;
    }
    // Walks a bundle letter by letter. In "-fs2" the f is applied as a flag, then s needs a value
    // and takes the remaining "2". In "-fs 2" nothing remains, so the next argument is used.
    for (std::size_t k = 1; k < arg.size(); ++k) {
      const OptionRow* option = FindShort(options, arg[k]);
      if (option == nullptr) {
        error = "unknown option -" + std::string(1, arg[k]);
        return false;
      }
      // A short option with an optional value would come here too and get none; the letters after
      // it are read as further options.
      if (option->value != Value::kRequired) {
        if (!Apply(*option, line, std::nullopt, error)) return false;
        continue;
      }
      std::string_view value = std::string_view(arg).substr(k + 1);
      if (value.empty()) {
        if (i + 1 == args.size()) {
          error = "-" + std::string(1, arg[k]) + " needs a value";
          return false;
        }
        value = args[++i];
      }
      if (!Apply(*option, line, value, error)) return false;
      break;  // the value took the rest of the argument
    }
  }
  return true;
}

std::string OptionsHelp(std::span<const OptionRow> options) {
  std::string text;
  for (const OptionRow& o : options) {
    std::string names = o.short_name != 0 ? std::string("  -") + o.short_name + ", " : "      ";
    names += "--";
    names += o.name;
    if (o.value == Value::kRequired) names += "=" + std::string(o.value_name);
    if (o.value == Value::kOptional) names += "[=" + std::string(o.value_name) + "]";
    // Pads to column 24 but leaves at least two blanks. "  -s, --scale=N" is 15 characters and
    // gets 9 blanks; names longer than 22 would push their first help line to the right.
    names.resize(std::max(names.size() + 2, kHelpColumn), ' ');
    text += names;
    for (char c : o.help) {
      text += c;
      // Indents the following lines of a help text, so the rows must not carry blanks of their own
      // after a line break.
      if (c == '\n') text += std::string(kHelpColumn, ' ');
    }
    text += '\n';
  }
  return text;
}

ProgramStart ReadCommandLine(const ProgramInfo& program, int argc, const char* const* argv,
                             std::ostream& out, std::ostream& err) {
  // argv[0] is the name the program was started by, no argument.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  ProgramStart start;
  std::string error;
  if (!ParseCommandLine(args, program.options, start.line, error)) {
    err << program.name << ": " << error << "\n";
    program.print_usage(err);
    start.exit_status = 2;
  } else if (start.line.help || start.line.version) {
    // Cleared so that the message below cannot report an error left over from an earlier call. If
    // the stream fails without setting errno, it says "write error" instead.
    errno = 0;
    if (start.line.help) {
      program.print_usage(out);
    } else {
      out << program.name << " " << program.version << "\n";
    }
    // An answer that did not reach its reader is no answer: a full disk or a closed pipe behind
    // standard output fails the program, as any tool's does.
    out.flush();
    if (out) {
      start.exit_status = 0;
    } else {
      err << program.name << ": cannot write to standard output: "
          << (errno != 0 ? std::strerror(errno) : "write error") << "\n";
      start.exit_status = 1;
    }
  }
  return start;
}

}  // namespace qv
