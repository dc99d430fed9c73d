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

#include "platform/cp437.h"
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

constexpr std::uint8_t kBlank = ' ';
constexpr std::uint8_t kFullBlock = 0xDB;

// Terminal colors 0-15 come in ANSI order (red before blue); the palette has the PC's order.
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

int PaletteIndex(const VTermScreen* screen, VTermColor color) {
  if (VTERM_COLOR_IS_INDEXED(&color) && color.indexed.idx < 16) {
    return kAnsiToPalette[color.indexed.idx];
  }
  vterm_screen_convert_color_to_rgb(screen, &color);
  return NearestPaletteIndex(color.rgb.red, color.rgb.green, color.rgb.blue);
}

// The hint promises 'EXIT', and the PC's interpreter took its commands in any case; a Unix
// shell knows only `exit`. Every other spelling of the word becomes an alias of it.
std::string ExitAliases() {
  std::string line = "alias";
  for (int mask = 1; mask < 16; ++mask) {
    std::string word = "exit";
    for (int i = 0; i < 4; ++i) {
      if ((mask >> i) & 1) word[static_cast<std::size_t>(i)] -= 'a' - 'A';
    }
    line += " " + word + "=exit";
  }
  return line + "\n";
}

// `text` inside double quotes for the shell: its parameters still expand, as a shell expands the
// value of ENV before it reads the file.
std::string DoubleQuoted(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// A file the interpreter reads as it starts, removed when the shell session is over.
class StartupFile {
 public:
  StartupFile() = default;
  StartupFile(const StartupFile&) = delete;
  StartupFile& operator=(const StartupFile&) = delete;
  ~StartupFile() {
    if (!path_.empty()) unlink(path_.c_str());
  }

  // False when no file could be written; the shell then starts without it.
  bool Write(const std::string& text) {
    const char* dir = std::getenv("TMPDIR");
    std::string path =
        std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/qv-shell-XXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0) return false;
    path_ = path;
    bool written = true;
    for (std::size_t done = 0; done < text.size() && written;) {
      ssize_t n = write(fd, text.data() + done, text.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else if (!(n < 0 && errno == EINTR)) {
        written = false;
      }
    }
    return close(fd) == 0 && written;
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Teaches the interpreter EXIT through the file it reads at start: bash its --rcfile, which then
// reads the user's own ~/.bashrc; every other shell the file named by ENV, which reads the user's
// ENV file. Without the file the shell starts as it is.
ShellLaunch LaunchWithExit(const std::string& program, StartupFile& file) {
  ShellLaunch launch{program, {}, {}};
  std::string name = program.substr(program.find_last_of('/') + 1);
  std::string text = ExitAliases();
  if (name == "bash") {
    text += "if [ -f ~/.bashrc ]; then . ~/.bashrc; fi\n";
    if (file.Write(text)) launch.arguments = {"--rcfile", file.Path()};
  } else {
    const char* own = std::getenv("ENV");
    if (own != nullptr && *own != '\0') {
      std::string quoted = DoubleQuoted(own);
      text += "if [ -r " + quoted + " ]; then . " + quoted + "; fi\n";
    }
    if (file.Write(text)) launch.variables = {"ENV=" + file.Path()};
  }
  return launch;
}

// The user's interpreter on a pseudo-terminal of 80x25, read and written without blocking.
class PtyChild {
 public:
  PtyChild() = default;
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;
  ~PtyChild() { End(); }

  // False, with errno set, when there is no pseudo-terminal or no process to be had.
  bool Start(const ShellLaunch& launch);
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

bool PtyChild::Start(const ShellLaunch& launch) {
  // Everything the child needs is built here: between fork and exec only async-signal-safe calls
  // are allowed, and the SDL backend has threads of its own.
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view e(*entry);
    // A size left by the terminal the game was started from would override the pty's own.
    if (e.starts_with("TERM=") || e.starts_with("COLUMNS=") || e.starts_with("LINES=")) continue;
    bool replaced = std::any_of(
        launch.variables.begin(), launch.variables.end(),
        [e](const std::string& v) { return e.starts_with(v.substr(0, v.find('=') + 1)); });
    if (!replaced) environment.emplace_back(e);
  }
  environment.push_back(std::string("TERM=") + kTerminalType);
  for (const std::string& v : launch.variables) environment.push_back(v);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string& program = launch.program;
  std::string name = program.substr(program.find_last_of('/') + 1);
  std::vector<std::string> arguments = launch.arguments;
  std::vector<char*> argv{name.data()};
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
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
    execve(program.c_str(), argv.data(), envp.data());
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
    int color = -1;
    for (int column = 1; column <= last; ++column) {
      int cell_color = text.colors()[static_cast<std::size_t>((row - 1) * kColumns + column - 1)];
      if (cell_color != color) {
        color = cell_color;
        int ansi = kAnsiToPalette[color & 15];
        bytes += "\x1b[" + std::to_string(ansi < 8 ? 30 + ansi : 90 + ansi - 8) + "m";
      }
      AppendUtf8(bytes, Cp437ToUnicode(text.CharAt(row, column)));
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
    case kKeyShiftEnter:
    case kKeyCtrlEnter:
      vterm_keyboard_key(vt_, VTERM_KEY_ENTER, VTERM_MOD_NONE);
      break;
    case 27:
      vterm_keyboard_key(vt_, VTERM_KEY_ESCAPE, VTERM_MOD_NONE);
      break;
    case kKeyUp:
      vterm_keyboard_key(vt_, VTERM_KEY_UP, VTERM_MOD_NONE);
      break;
    case kKeyDown:
      vterm_keyboard_key(vt_, VTERM_KEY_DOWN, VTERM_MOD_NONE);
      break;
    case kKeyLeft:
      vterm_keyboard_key(vt_, VTERM_KEY_LEFT, VTERM_MOD_NONE);
      break;
    case kKeyRight:
      vterm_keyboard_key(vt_, VTERM_KEY_RIGHT, VTERM_MOD_NONE);
      break;
    default:
      if (const int n = FunctionKeyNumber(key); n != 0) {
        vterm_keyboard_key(vt_, static_cast<VTermKey>(VTERM_KEY_FUNCTION(n)), VTERM_MOD_NONE);
      } else if (key > 0 && key <= 0xFF) {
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
      int color;
      if (blank) {
        // The text screen draws no backgrounds: a colored blank (a highlight, a bar, the
        // reverse-video cursor of a full-screen program) becomes a block of that color.
        ch = bg != 0 ? kFullBlock : kBlank;
        color = bg != 0 ? bg : fg;
      } else {
        // Text in the background's color, as reverse video gives, would vanish on black; it
        // keeps the color of its highlight instead.
        ch = Cp437FromUnicode(code);
        color = fg != 0 ? fg : bg;
      }
      text.PutCell(row + 1, column + 1, ch, color);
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
  // Declared before the shell, so that it goes only once the shell has ended.
  StartupFile startup;
  ShellLaunch launch = LaunchWithExit(ShellProgram(std::getenv("SHELL")), startup);
  PtyChild shell;
  TerminalScreen terminal([&shell](std::string_view bytes) { shell.Write(bytes); });
  terminal.Adopt(text_);
  // Whatever way the session ends, the game's own keyboard buffer has its limit again.
  struct Unbounded {
    bool& flag;
    explicit Unbounded(bool& f) : flag(f) { flag = true; }
    ~Unbounded() { flag = false; }
  } unbounded(keys_unbounded_);
  if (!shell.Start(launch)) {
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
      for (int key : keys_) terminal.Key(key);
      keys_.clear();
      front_key_ended_pause_ = false;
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
