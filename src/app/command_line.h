#pragma once
// The programs' own options, taken out of the command line before the game sees what is left.
//
// Each option is one row of a table: its names, whether it takes a value, its line in --help and
// what it sets in CommandLine. A new option is a new field and a new row.

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/game.h"

namespace qv {

// What a command line asks for.
struct CommandLine {
  // The words that are no options, in order. The game sees them joined by single blanks: none
  // opens the help window at start-up, any word skips it.
  std::vector<std::string> words;
  bool help = false;
  bool version = false;
  std::optional<int> scale;  // window size at start, as a multiple of 640x480
  bool fullscreen = false;
  bool ega = false;  // only 640x350 is offered, as by an EGA display
  // Where the files are kept; an empty text stands for the user's data directory.
  std::optional<std::string> data_dir;
  // Milliseconds a move for "Deep thought" searching; unset: it plays as the original did.
  std::optional<int> strong_ms;
  // The playing aids on for this run, whatever QUORVINT.AID says.
  bool aids = false;
  // Where the session's input is written as a script of the headless runner.
  std::optional<std::string> record;
  // Remote play: the broker (set by --remote, and by --code or --join alone to the default), the
  // certificate authority of an mqtts broker, and the codes in normal form.
  std::optional<std::string> remote;
  std::optional<std::string> remote_ca;
  std::optional<std::string> code;
  std::optional<std::string> join;

  std::string GameText() const;
  // What the remote options come to: no broker when none of them was given.
  RemoteSettings Remote() const;
};

struct OptionRow {
  enum class Value { kNone, kRequired, kOptional };

  std::string_view name;  // "scale" is given as --scale
  char short_name = 0;    // 's' is given as -s; 0 for none
  Value value = Value::kNone;
  std::string_view value_name;  // "N" in "--scale=N"
  std::string_view help;
  // Sets what the option asks for; returns an error text, or an empty one when the value is good.
  // An option without a value, and an optional value left out, come without `value`; a value
  // given empty ("--data-dir=") comes as an empty text, to be refused like any other bad one.
  std::string (*apply)(CommandLine& line, std::optional<std::string_view> value);
};

// The options of `quorvinta` and of `quorvinta-headless`.
std::span<const OptionRow> GameOptions();
std::span<const OptionRow> RunnerOptions();
// The options of `quorvinta` that change how the game plays, which a headless script's `args`
// may give as well.
std::span<const OptionRow> PlayOptions();

// A strong "Deep thought" without a value searches up to this long a move; the value may go up to
// kLongestStrongMs, beyond which a move would keep the window from answering too long.
inline constexpr int kDefaultStrongMs = 500;
inline constexpr int kLongestStrongMs = 10000;
// The broker of --remote without a value: one on this machine.
inline constexpr std::string_view kDefaultBrokerUrl = "mqtt://127.0.0.1:1883";

// Options may stand anywhere among the words; "--" ends them, and a lone "-" is a word. Long
// options take their value as "--name=VALUE" or, when it is required, as the next argument;
// short ones as "-sVALUE" or "-s VALUE", and flags may be bundled ("-fh"). Returns false with a
// one-line `error` for an unknown option or a bad value.
bool ParseCommandLine(std::span<const std::string> args, std::span<const OptionRow> options,
                      CommandLine& line, std::string& error);

// The option lines of --help: names in a column, then the help text.
std::string OptionsHelp(std::span<const OptionRow> options);

// A program as its command line knows it.
struct ProgramInfo {
  std::string_view name;  // begins its messages and its version line
  std::string_view version;
  std::span<const OptionRow> options;
  void (*print_usage)(std::ostream& out);  // the whole text of --help
};

// What a program's command line comes to: the line to run with, or the status to exit with at
// once, the answer already given.
struct ProgramStart {
  CommandLine line;
  std::optional<int> exit_status;
};

// The start of both programs' main(): a bad line gets "NAME: ERROR" and the usage on `err` and
// status 2; otherwise --help gets the usage and --version "NAME VERSION" on `out`, status 0,
// --help first when both are given, or status 1 and a line on `err` when `out` cannot take it.
// Only a line without either is left to run.
ProgramStart ReadCommandLine(const ProgramInfo& program, int argc, const char* const* argv,
                             std::ostream& out, std::ostream& err);

}  // namespace qv
