#pragma once
// The machine as the game sees it: screen modes, text, drawing strings, mouse, clock ticks,
// keyboard, sound, time, random numbers and the command shell, over one backend.
//
// Every call that samples input or waits is a step boundary: the picture is presented when it
// changed, the backend takes in input, and a clock tick that fell due runs there.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/backend.h"
#include "platform/draw_string.h"
#include "platform/errors.h"
#include "platform/framebuffer.h"
#include "platform/text.h"

namespace qv {

// Thrown from a step boundary or EndProgram to end the run; main() catches it.
struct ProgramStop {
  enum Reason { kEnded, kCloseRequested } reason;
};

class Platform {
 public:
  explicit Platform(Backend& backend);
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  Backend& backend() { return backend_; }
  ErrorReporter& errors() { return errors_; }
  Framebuffer& framebuffer() { return screen_; }
  TextScreen& text() { return text_; }

  // Ends the program: the text screen's last line is handed on and ProgramStop is thrown.
  [[noreturn]] void EndProgram();

  // Modes and text layout. A failure raises its error code (5) through errors().
  void SetGraphicsMode(int mode);
  void SetTextMode();
  int screen_mode() const { return text_.text_mode() ? 0 : screen_.mode(); }
  void SetTextLayout(int columns, int rows);
  void SetTextWindow(int first_row, int last_row);
  void ClearTextWindow() { text_.ClearTextWindow(); }
  void ClearScreen() { text_.ClearScreen(); }
  void ClearViewport() { screen_.ClearViewport(); }

  // Text output.
  void LocateText(int row, int column);
  void SetTextColor(int color) { text_.SetTextColor(color); }
  void PrintText(std::string_view text, bool end_line = false) { text_.PrintText(text, end_line); }
  void PrintNumber(double value, bool end_line = false);
  // An integer right-aligned in a field as wide as `format` ("###"); a number too wide for it
  // is printed whole after a "%".
  void PrintFormatted(long value, std::string_view format);
  int CursorRow() const { return text_.CursorRow(); }
  int CursorColumn() const { return text_.CursorColumn(); }

  // Graphics primitives.
  void FillBox(int x1, int y1, int x2, int y2, int color) {
    screen_.FillBox(x1, y1, x2, y2, color);
  }
  void OutlineBox(int x1, int y1, int x2, int y2, int color) {
    screen_.OutlineBox(x1, y1, x2, y2, color);
  }
  void DrawCircle(int x, int y, int r, int color) { screen_.DrawCircle(x, y, r, color); }
  void FloodFill(int x, int y, int color, int border) { screen_.FloodFill(x, y, color, border); }
  void RunDrawString(std::string_view text, std::span<const double> values = {});
  PixelBlock SaveBlock(int x1, int y1, int x2, int y2) const {
    return screen_.SaveBlock(x1, y1, x2, y2);
  }
  void RestoreBlock(int x, int y, const PixelBlock& block) { screen_.RestoreBlock(x, y, block); }
  void SetViewport(int x1, int y1, int x2, int y2) { screen_.SetViewport(x1, y1, x2, y2); }
  void ResetViewport() { screen_.ResetViewport(); }

  // Mouse.
  int MouseReset();
  void ShowPointer(bool show);
  void ShowPointer() { ShowPointer(true); }
  void HidePointer() { ShowPointer(false); }
  int LeftPresses();
  int RightPresses();
  int LeftHeld();   // -1 while the left button is down, else 0
  int RightHeld();  // -1 while the right button is down, else 0
  struct Point {
    int x, y;
  };
  Point PointerPosition();
  void SetPointerPosition(int x, int y);
  void SetPointerRange(int x1, int y1, int x2, int y2);
  // The first 64 bytes of `shape`: 16 little-endian words of screen mask, then 16 of cursor
  // mask. A shorter text leaves the shape as it was.
  void SetPointerShape(std::string_view shape, int hot_x, int hot_y);
  int pointer_visibility() const { return visibility_; }
  // The pointer as the next picture presents it.
  PointerImage pointer_image();

  // The clock event.
  void RegisterTickHandler(std::function<void()> handler) { tick_handler_ = std::move(handler); }
  void EnableTicks();
  void DisableTicks();
  void HoldTicks();

  // The keyboard buffer holds this many keys, as the PC's did; one more is refused with a beep.
  static constexpr std::size_t kKeyBufferSize = 15;

  // Time, keyboard, sound and the rest.
  // Waits `seconds`; a key typed during the wait, or an enabled tick, ends it early. Keys typed
  // before it do not: they are dropped. The key that ended it stays for a reader right after.
  void Pause(int seconds);
  std::string TimeOfDay();
  double SecondsSinceMidnight() { return backend_.SecondsSinceMidnight(); }
  // One character, or empty when no key is waiting; a key that types no text (above 255) comes
  // as two, a NUL and the code's low byte, as the PC's extended keys did.
  std::string ReadKey();
  int ReadKeyCode();  // the key's code, or kNoKey when none is waiting
  // The key at the front of the buffer (kNoKey when none), and taking it. Neither is a step
  // boundary: keys come in at the step boundaries of the reads of the mouse around them, so that
  // a screen that reads keys as well samples the mouse exactly as before.
  int WaitingKey() const { return keys_.empty() ? kNoKey : keys_.front(); }
  void TakeWaitingKey();
  // Drops the key that ended the last pause early, if it is still waiting: it has done its work,
  // and a screen that reads keys after the pause must not act on it as well.
  void DropKeyThatEndedPause();
  // Drops every key typed so far: a reader that starts with it takes only what is typed for it.
  void FlushKeys();
  void Beep() { backend_.Beep(); }
  void Randomize(double seed);
  double RandomNumber();  // uniform in [0, 1)
  std::string CommandLine() { return backend_.CommandLine(); }
  long FreeMemory();
  // Runs the user's command interpreter on the text screen until it exits.
  void RunShell();
  // Lists the names matching `pattern` into the text window; none raises 53.
  void ListFiles(const std::string& pattern);

  // A step boundary without reading anything (waiting loops that only draw call it too).
  void Step();
  std::int64_t NowMs() { return backend_.NowMs(); }

 private:
  void Raise(int code) {
    if (code != 0) errors_.Raise(code);
  }
  void Present();
  void RunTickIfDue();
  void RunTickHandler();
  PointerState& pointer() { return backend_.Pointer(); }
  // Moves the keys the backend has taken in into the keyboard buffer.
  void TakeInKeys();

  Backend& backend_;
  ErrorReporter errors_;
  Framebuffer screen_;
  PenRotation rotation_;
  TextScreen text_;

  // Mouse layer.
  int visibility_ = -1;
  int range_x1_ = 0, range_y1_ = 0, range_x2_ = 639, range_y2_ = 479;
  std::array<std::uint8_t, 64> shape_{};
  int hot_x_ = 0, hot_y_ = 0;

  // Keyboard buffer. The command shell keeps everything typed into it: the shell's terminal has
  // a buffer of its own, and a pasted line must arrive whole.
  std::deque<int> keys_;
  bool keys_unbounded_ = false;
  bool front_key_ended_pause_ = false;

  // Clock event.
  enum class TickState { kDisabled, kEnabled, kHeld };
  std::function<void()> tick_handler_;
  TickState tick_state_ = TickState::kDisabled;
  bool tick_pending_ = false;
  bool in_tick_handler_ = false;
  std::int64_t next_tick_ms_ = 1000;

  // What was presented last, so that an unchanged picture is not presented again.
  std::uint64_t presented_pixels_ = ~0ull;
  std::uint64_t presented_text_ = ~0ull;
  PointerImage presented_pointer_;
  bool presented_once_ = false;
  bool presented_text_mode_ = false;
  int presented_height_ = 0;

  std::uint64_t random_state_ = 0x5DEECE66Dull;
};

}  // namespace qv
