// The command shell: the user's interpreter on a pseudo-terminal, its screen kept by libvterm and
// copied into the 80x25 text screen, the backend's keys typed into it.

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/shell_session.h"

namespace qv {
namespace {

// A terminal whose every control sequence libvterm carries out; its line drawing arrives as
// Unicode box characters, which the text screen has. Richer entries ("xterm", "linux") promise
// what this screen cannot show or send (backgrounds, mouse reports, their own function keys), and
// "ansi" draws lines with raw code page bytes behind a font switch libvterm does not make.
constexpr char kTerminalType[] = "vt100";

// Each pass waits this long on the shell's output when nothing happens, so an idle shell costs
// next to no CPU. It is longer than the SDL backend's busy-poll gap, so that backend never sleeps
// in Step until its next deadline (a second away with ticks off), which would hold back the
// shell's output; a key waits at most this long to reach the shell.
constexpr int kPassWaitMs = 8;

// Keys are held until the shell has said something (its prompt), so that what was typed ahead is
// read by the shell itself rather than echoed by the terminal before the shell set its modes. A
// shell with an empty prompt gets them after this long.
constexpr auto kPromptGrace = std::chrono::seconds(1);

// The most output taken in one pass: a flood still lets the picture be presented and the quit
// request be seen between its chunks.
constexpr std::size_t kMostPerPass = 64 * 1024;

// After a shell that ignores the hangup has had this long, it is killed.
constexpr int kHangupGraceMs = 500;

// Unicode code points of the 256 code page 437 characters (0 shows as a blank).
constexpr char16_t kCp437[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0};

constexpr std::uint8_t kBlank = ' ';
constexpr std::uint8_t kFullBlock = 0xDB;

std::uint8_t Cp437FromUnicode(std::uint32_t code) {
  if (code == 0) return kBlank;
  if (code >= 0x20 && code < 0x7F) return static_cast<std::uint8_t>(code);
  for (int i = 1; i < 256; ++i) {
    if (kCp437[i] == code && i != 0x20) return static_cast<std::uint8_t>(i);
  }
  // Quotes that tools print in UTF-8 locales, shown as the plain ones rather than as '?'.
  if (code == 0x2018 || code == 0x2019) return '\'';
  if (code == 0x201C || code == 0x201D) return '"';
  return '?';
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Terminal colours 0-15 come in ANSI order (red before blue); the palette has the PC's order.
// The table is its own inverse.
constexpr int kAnsiToPalette[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

int NearestPaletteIndex(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  int best = 0;
  long best_distance = -1;
  for (int i = 0; i < 16; ++i) {
    long dr = static_cast<long>(kPalette[i] >> 16) - red;
    long dg = static_cast<long>((kPalette[i] >> 8) & 0xFF) - green;
    long db = static_cast<long>(kPalette[i] & 0xFF) - blue;
    long distance = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

int PaletteIndex(const VTermScreen* screen, VTermColor colour) {
  if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) {
    return kAnsiToPalette[colour.indexed.idx];
  }
  vterm_screen_convert_color_to_rgb(screen, &colour);
  return NearestPaletteIndex(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
}

// The user's interpreter on a pseudo-terminal of 80x25, read and written without blocking.
class PtyChild {
 public:
  PtyChild() = default;
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;
  ~PtyChild() { End(); }

  // False, with errno set, when there is no pseudo-terminal or no process to be had.
  bool Start(const std::string& program);
  // Waits up to `timeout_ms` for output and appends what arrived to `out`. False once the
  // terminal is closed (nobody holds its other side any more).
  bool Pump(int timeout_ms, std::string& out);
  // Queues bytes for the shell; the next Pump writes them, as far as the terminal takes them.
  void Write(std::string_view bytes) { pending_.append(bytes); }
  // True once the shell has ended and been reaped.
  bool Exited();
  // Hangs up the terminal and ends the shell, killing it if it ignores the hangup, and reaps it.
  void End();

 private:
  void Flush();

  int fd_ = -1;
  pid_t pid_ = -1;
  bool closed_ = false;
  std::string pending_;
};

bool PtyChild::Start(const std::string& program) {
  // Everything the child needs is built here: between fork and exec only async-signal-safe calls
  // are allowed, and the SDL backend has threads of its own.
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view e(*entry);
    // A size left by the terminal the game was started from would override the pty's own.
    if (e.starts_with("TERM=") || e.starts_with("COLUMNS=") || e.starts_with("LINES=")) continue;
    environment.emplace_back(e);
  }
  environment.push_back(std::string("TERM=") + kTerminalType);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string name = program.substr(program.find_last_of('/') + 1);
  char* argv[] = {name.data(), nullptr};
  std::string failure = "Cannot run " + program + "\n";

  winsize size{};
  size.ws_row = TerminalScreen::kRows;
  size.ws_col = TerminalScreen::kColumns;
  int fd = -1;
  pid_t pid = forkpty(&fd, nullptr, nullptr, &size);
  if (pid < 0) return false;
  if (pid == 0) {
    // Ignored signals and a blocked mask would survive the exec and cripple the shell's job
    // control; the game's other descriptors (its window, its files) are none of its business.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s) sigaction(s, &default_action, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    close_range(3, ~0U, 0);
    execve(program.c_str(), argv, envp.data());
    ssize_t ignored = write(2, failure.data(), failure.size());
    (void)ignored;
    _exit(127);
  }
  fd_ = fd;
  pid_ = pid;
  fcntl(fd_, F_SETFD, FD_CLOEXEC);
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  return true;
}

void PtyChild::Flush() {
  while (!pending_.empty() && !closed_) {
    ssize_t n = write(fd_, pending_.data(), pending_.size());
    if (n > 0) {
      pending_.erase(0, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      return;  // the shell is not reading; the rest goes when it does
    } else {
      pending_.clear();  // nobody left to read it
    }
  }
}

bool PtyChild::Pump(int timeout_ms, std::string& out) {
  if (closed_) return false;
  // The keys of one pass go out in one write, so the terminal echoes them together.
  Flush();
  pollfd p{fd_, static_cast<short>(POLLIN | (pending_.empty() ? 0 : POLLOUT)), 0};
  if (poll(&p, 1, timeout_ms) <= 0) return true;  // nothing yet, or a signal
  if (p.revents & POLLOUT) Flush();
  bool hung_up = (p.revents & (POLLHUP | POLLERR)) != 0;
  if (!(p.revents & POLLIN) && !hung_up) return true;
  char buffer[4096];
  for (std::size_t taken = 0; taken < kMostPerPass;) {
    ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got > 0) {
      out.append(buffer, static_cast<std::size_t>(got));
      taken += static_cast<std::size_t>(got);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else if (got < 0 && errno == EAGAIN && !hung_up) {
      return true;
    } else {
      // Linux reports a pty whose other side is closed by EIO once its data is read.
      closed_ = true;
      return false;
    }
  }
  return true;
}

bool PtyChild::Exited() {
  if (pid_ < 0) return true;
  int status = 0;
  pid_t done = waitpid(pid_, &status, WNOHANG);
  if (done == pid_ || (done < 0 && errno == ECHILD)) {
    pid_ = -1;
    return true;
  }
  return false;
}

void PtyChild::End() {
  if (fd_ >= 0) {
    // Closing our side hangs the terminal up for everything still running on it.
    close(fd_);
    fd_ = -1;
    closed_ = true;
  }
  if (pid_ < 0) return;
  kill(pid_, SIGHUP);
  for (int waited = 0; waited < kHangupGraceMs && !Exited(); ++waited) usleep(1000);
  if (pid_ < 0) return;
  kill(pid_, SIGKILL);
  while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

}  // namespace

// ---- the terminal ----

TerminalScreen::TerminalScreen(std::function<void(std::string_view)> reply)
    : reply_(std::move(reply)), vt_(vterm_new(kRows, kColumns)) {
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &TerminalScreen::OnOutput, this);
  screen_ = vterm_obtain_screen(vt_);
  // Full-screen programs get their own screen and hand the shell's back when they end.
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  // Bold is bright, as on the PC's text screen, where it was the only way to show it.
  vterm_state_set_bold_highbright(vterm_obtain_state(vt_), 1);
}

TerminalScreen::~TerminalScreen() { vterm_free(vt_); }

void TerminalScreen::OnOutput(const char* bytes, std::size_t length, void* self) {
  auto* terminal = static_cast<TerminalScreen*>(self);
  if (terminal->reply_) terminal->reply_(std::string_view(bytes, length));
}

void TerminalScreen::Adopt(const TextScreen& text) {
  std::string bytes;
  int rows = std::min(text.rows(), kRows);
  for (int row = 1; row <= rows; ++row) {
    int last = kColumns;
    while (last > 0 && text.CharAt(row, last) == kBlank) --last;
    if (last == 0) continue;
    bytes += "\x1b[" + std::to_string(row) + ";1H";
    int colour = -1;
    for (int column = 1; column <= last; ++column) {
      int cell_colour = text.colours()[static_cast<std::size_t>((row - 1) * kColumns + column - 1)];
      if (cell_colour != colour) {
        colour = cell_colour;
        int ansi = kAnsiToPalette[colour & 15];
        bytes += "\x1b[" + std::to_string(ansi < 8 ? 30 + ansi : 90 + ansi - 8) + "m";
      }
      AppendUtf8(bytes, kCp437[text.CharAt(row, column)]);
    }
  }
  int row = std::clamp(text.CursorRow(), 1, kRows);
  int column = std::clamp(text.CursorColumn(), 1, kColumns);
  bytes += "\x1b[m\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
  Feed(bytes);
}

void TerminalScreen::Feed(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

void TerminalScreen::Key(int key) {
  switch (key) {
    case 8:
      vterm_keyboard_key(vt_, VTERM_KEY_BACKSPACE, VTERM_MOD_NONE);
      break;
    case 9:
      vterm_keyboard_key(vt_, VTERM_KEY_TAB, VTERM_MOD_NONE);
      break;
    case 13:
      vterm_keyboard_key(vt_, VTERM_KEY_ENTER, VTERM_MOD_NONE);
      break;
    case 27:
      vterm_keyboard_key(vt_, VTERM_KEY_ESCAPE, VTERM_MOD_NONE);
      break;
    default:
      if (key > 0 && key < 0x110000) {
        vterm_keyboard_unichar(vt_, static_cast<std::uint32_t>(key), VTERM_MOD_NONE);
      }
      break;
  }
}

void TerminalScreen::CopyTo(TextScreen& text) const {
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
      int fg = VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) ? (cell.attrs.bold ? 15 : 7)
                                                   : PaletteIndex(screen_, cell.fg);
      int bg = VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) ? 0 : PaletteIndex(screen_, cell.bg);
      if (cell.attrs.reverse) std::swap(fg, bg);
      std::uint32_t code = cell.chars[0];
      // The right half of a wide character holds no code of its own.
      bool blank = code == 0 || code == ' ' || code == 0xFFFFFFFFu;
      std::uint8_t ch;
      int colour;
      if (blank) {
        // The text screen draws no backgrounds: a coloured blank (a highlight, a bar, the
        // reverse-video cursor of a full-screen program) becomes a block of that colour.
        ch = bg != 0 ? kFullBlock : kBlank;
        colour = bg != 0 ? bg : fg;
      } else {
        // Text in the background's colour, as reverse video gives, would vanish on black; it
        // keeps the colour of its highlight instead.
        ch = Cp437FromUnicode(code);
        colour = fg != 0 ? fg : bg;
      }
      text.PutCell(row + 1, column + 1, ch, colour);
    }
  }
}

std::string ShellProgram(const char* shell) {
  struct stat info {};
  if (shell != nullptr && *shell != '\0' && stat(shell, &info) == 0 && S_ISREG(info.st_mode) &&
      access(shell, X_OK) == 0) {
    return shell;
  }
  return "/bin/sh";
}

// ---- the service ----

void Platform::RunShell() {
  PtyChild shell;
  TerminalScreen terminal([&shell](std::string_view bytes) { shell.Write(bytes); });
  terminal.Adopt(text_);
  if (!shell.Start(ShellProgram(std::getenv("SHELL")))) {
    text_.PrintText(std::string("Cannot start the command interpreter: ") + std::strerror(errno),
                    true);
    return;
  }
  auto started = std::chrono::steady_clock::now();
  bool ready = false;
  std::string output;
  for (;;) {
    // A quit request ends the run from here; the shell ends with it as `shell` goes.
    Step();
    if (!ready) ready = std::chrono::steady_clock::now() - started >= kPromptGrace;
    if (ready) {
      for (int key = backend_.TakeKey(); key != kNoKey; key = backend_.TakeKey()) {
        terminal.Key(key);
      }
    }
    output.clear();
    bool open = shell.Pump(kPassWaitMs, output);
    bool exited = shell.Exited();
    // What the shell wrote before it ended is still in the terminal: show it all. (A job it left
    // running may go on writing; that is cut short.)
    for (int drains = 0; exited && open && drains < 16; ++drains) {
      std::size_t before = output.size();
      open = shell.Pump(0, output);
      if (output.size() == before) break;
    }
    if (!output.empty()) {
      ready = true;
      terminal.Feed(output);
      terminal.CopyTo(text_);
    }
    if (exited || !open) return;
  }
}

}  // namespace qv
