// The whole program on the headless backend, as the runner runs it: settings, color and board
// setup files of the input's choosing in a scratch directory, then a script of clicks, moves,
// keys and waits over a few virtual seconds. The command shell of the main menu runs whatever
// $SHELL names; the fuzz run makes that /bin/true, so no real interpreter ever sees the keys.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "app/program.h"
#include "platform/headless/headless_backend.h"
#include "support/fuzz_support.h"

namespace {

constexpr std::int64_t kVirtualTimeMs = 8000;

// The keys a player could type; no path separator, so that a typed file name stays in the
// scratch directory.
constexpr char kKeys[] = "0123456789.-+ eEaQbs*?ZZ";

std::string Word16(int value) {
  auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
  return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

// A settings record that is mostly sane, so that runs get past start-up into every screen, or
// one of raw bytes.
std::string SettingsRecord(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) return in.ConsumeBytesAsString(24);
  static const char* const kLayouts[] = {"1", " 2", " 3", "FUZZ.QBS", "MISSING.QBS", ""};
  std::string name = in.PickValueInArray(kLayouts);
  name.resize(12, ' ');
  return Word16(in.ConsumeIntegralInRange(1, 3)) + Word16(in.ConsumeIntegralInRange(1, 4)) +
         Word16(in.ConsumeIntegralInRange(1, 4)) + Word16(in.ConsumeBool() ? -1 : 0) +
         Word16(in.ConsumeIntegralInRange(0, 3)) + name + Word16(in.ConsumeBool() ? -1 : 0);
}

// A board setup file: whole numbers, mostly pieces, or raw bytes.
std::string SetupFile(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) return in.ConsumeRandomLengthString(1200);
  std::string text;
  const int values = in.ConsumeIntegralInRange(0, 430);
  for (int i = 0; i < values; ++i) {
    text += ' ';
    text += static_cast<char>('0' + in.ConsumeIntegralInRange(0, 2));
    text += ' ';
  }
  return text;
}

const char* Buttons(FuzzedDataProvider& in) {
  static const char* const kButtons[] = {"left", "right", "both"};
  return in.PickValueInArray(kButtons);
}

std::string Script(FuzzedDataProvider& in) {
  std::ostringstream s;
  const int display = in.ConsumeIntegralInRange(0, 7);
  const bool wide = display != 1;
  s << (display == 0 ? "display none\n" : display == 1 ? "display 9\n" : "display 12 9\n");
  if (in.ConsumeIntegralInRange(0, 15) == 0) s << "mouse no\n";
  if (in.ConsumeBool()) s << "args x\n";
  const int bar_y = wide ? 450 : 330;
  const int board_bottom = wide ? 410 : 300;
  std::int64_t time = 0;
  while (time < kVirtualTimeMs && in.remaining_bytes() > 0) {
    switch (in.ConsumeIntegralInRange(0, 9)) {
      case 0:
      case 1:
      case 2:  // most actions start on the button bar
        s << "click " << 64 * in.ConsumeIntegralInRange(1, 10) - 30 << ' ' << bar_y << ' '
          << Buttons(in) << '\n';
        time += 80;
        break;
      case 3:
        s << "click " << in.ConsumeIntegralInRange(10, 630) << ' '
          << in.ConsumeIntegralInRange(10, board_bottom) << ' ' << Buttons(in) << '\n';
        time += 80;
        break;
      case 4:
        s << "move " << in.ConsumeIntegralInRange(-20, 660) << ' '
          << in.ConsumeIntegralInRange(-20, 500) << '\n';
        break;
      case 5:
        s << (in.ConsumeBool() ? "press " : "release ") << Buttons(in) << '\n';
        break;
      case 6: {
        static const char* const kNamed[] = {"Enter", "Escape", "Backspace"};
        if (in.ConsumeBool()) {
          s << "key " << in.PickValueInArray(kNamed) << '\n';
        } else {
          const char key = kKeys[in.ConsumeIntegralInRange<std::size_t>(0, sizeof kKeys - 2)];
          if (key == ' ') {
            s << "key Space\n";
          } else {
            s << "key " << key << '\n';
          }
        }
        break;
      }
      case 7: {
        std::string text;
        const int length = in.ConsumeIntegralInRange(1, 9);
        for (int i = 0; i < length; ++i) {
          text += kKeys[in.ConsumeIntegralInRange<std::size_t>(0, sizeof kKeys - 2)];
        }
        s << "type " << text << '\n';
        time += 20 * length;
        break;
      }
      default: {
        const int ms = in.ConsumeIntegralInRange(0, 1500);
        s << "wait " << ms << '\n';
        time += ms;
        break;
      }
    }
  }
  return s.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qv::fuzz::ClearScratchDirectory();
  FuzzedDataProvider in(data, size);
  if (in.ConsumeIntegralInRange(0, 7) != 0) qv::fuzz::WriteFile("QUORVINT.TMP", SettingsRecord(in));
  if (in.ConsumeIntegralInRange(0, 3) != 0) {
    qv::fuzz::WriteFile("QUORVINT.CLR", in.ConsumeBytesAsString(in.ConsumeIntegralInRange(0, 6)));
  }
  if (in.ConsumeBool()) qv::fuzz::WriteFile("FUZZ.QBS", SetupFile(in));
  const std::string text = Script(in);

  qv::Script script;
  std::string error;
  if (!qv::ParseScript(text, script, error)) std::abort();  // the script above is always valid
  std::ostringstream log;
  qv::HeadlessBackend backend(std::move(script), log);
  qv::Platform platform(backend);
  try {
    qv::RunProgram(platform, false);
  } catch (const qv::ProgramStop&) {
  }
  return 0;
}
