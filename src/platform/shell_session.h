#pragma once
// The pieces of the command shell: the terminal that the shell's output is drawn on, and the
// choice of the interpreter. Platform::RunShell puts them together with a pseudo-terminal.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

struct VTerm;
struct VTermScreen;

namespace qv {

// An 80x25 terminal (libvterm) whose cells are shown on the text screen. The text screen has
// one foreground color per cell over black, so colors come down to the 16-color palette and
// backgrounds show only where they fill a blank.
class TerminalScreen {
 public:
  static constexpr int kRows = TextScreen::kTextModeRows;
  static constexpr int kColumns = TextScreen::kColumns;

  // `reply` receives what the terminal sends to the program behind it: keys, and answers to its
  // queries (cursor position, device attributes).
  explicit TerminalScreen(std::function<void(std::string_view)> reply);
  ~TerminalScreen();
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  // Starts from what `text` shows, cursor included, so that the shell carries on below the
  // lines printed before it and scrolls them away as a real screen would.
  void Adopt(const TextScreen& text);
  // Output of the program behind the terminal (UTF-8 and control sequences).
  void Feed(std::string_view bytes);
  // A key code of the backend: printable characters (Latin-1 as typed), 8 Backspace, 9 Tab,
  // 13 Enter, 27 Escape; other control codes go through as they are.
  void Key(int key);
  // Writes every cell into `text`; unchanged cells leave the text screen untouched.
  void CopyTo(TextScreen& text) const;

 private:
  static void OnOutput(const char* bytes, std::size_t length, void* self);

  std::function<void(std::string_view)> reply_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
};

// How the interpreter is started: its program, the arguments after its name, and the variables
// (NAME=VALUE) that replace the game's own in its environment.
struct ShellLaunch {
  std::string program;
  std::vector<std::string> arguments;
  std::vector<std::string> variables;
};

// The command interpreter to run: `shell` (the value of $SHELL, may be null) when it names an
// executable file, else /bin/sh.
std::string ShellProgram(const char* shell);

}  // namespace qv
