#pragma once
// The small interface a backend implements: it presents frames and supplies input, time and
// sound. Everything the game sees of the machine is built on these calls by src/platform.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/framebuffer.h"
#include "platform/waitable.h"

namespace qv {

// The 16 standard colors as 0xRRGGBB, palette index = color index.
inline constexpr std::array<std::uint32_t, 16> kPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The pointer as it is drawn over a frame at presentation time. Each pixel under the 16x16 image
// becomes (pixel AND s) XOR p, s = 15 where the screen-mask bit is 1, p = 15 where the
// cursor-mask bit is 1; bit 15 of a row word is the leftmost pixel.
struct PointerImage {
  bool visible = false;
  int x = 0;  // screen pixel under the hot spot
  int y = 0;
  int hot_x = 0;
  int hot_y = 0;
  std::array<std::uint16_t, 16> screen_mask{};
  std::array<std::uint16_t, 16> cursor_mask{};
};

// One picture to present. `pixels` holds palette indices, row by row. The 80x25 text screen comes
// as 640x400 (8x8 glyphs with every row doubled). Every picture was shown at 4:3.
struct Frame {
  int width = 640;
  int height = 480;
  const std::uint8_t* pixels = nullptr;
  // What may differ from the picture presented before: all of it when `whole`, else the
  // `changed` rectangles (none when only the pointer moved). The pointer is not part of them.
  bool whole = true;
  std::vector<PixelRect> changed;
  PointerImage pointer;
  // The text cells of the current mode (80 columns), for the text dump: code page 437
  // characters and their foreground colors, row by row.
  int text_rows = 0;
  const std::uint8_t* text_chars = nullptr;
  const std::uint8_t* text_colors = nullptr;
};

// The mouse as the backend sees it. Press counts are button-down events since the platform last
// took them; positions are screen pixels before any range confinement.
struct PointerState {
  int x = 320;
  int y = 240;
  bool left_down = false;
  bool right_down = false;
  int left_presses = 0;
  int right_presses = 0;
};

// Key codes handed to the program: printable characters as typed, 8 Backspace, 13 Enter,
// 27 Escape; kNoKey when nothing is waiting. The keys that type no text come above 255, where
// neither a typed character nor a code page 437 code can be taken for one.
inline constexpr int kNoKey = -1;
inline constexpr int kKeyUp = 0x100;
inline constexpr int kKeyDown = 0x101;
inline constexpr int kKeyLeft = 0x102;
inline constexpr int kKeyRight = 0x103;
inline constexpr int kKeyShiftEnter = 0x104;
inline constexpr int kKeyCtrlEnter = 0x105;
// F1 to F12: FunctionKey(1) to FunctionKey(12).
inline constexpr int kKeyF1 = 0x110;
constexpr int FunctionKey(int n) { return kKeyF1 + n - 1; }
// The function key's number, 1..12, or 0 for another key.
constexpr int FunctionKeyNumber(int key) {
  return key >= kKeyF1 && key < kKeyF1 + 12 ? key - kKeyF1 + 1 : 0;
}

class Backend {
 public:
  virtual ~Backend() = default;

  // What the machine offers, fixed for the run.
  virtual bool DisplayOffers(int mode) = 0;  // 12 (640x480) or 9 (640x350)
  virtual bool MousePresent() = 0;
  virtual std::string CommandLine() = 0;

  // Milliseconds since the program started; never goes back.
  virtual std::int64_t NowMs() = 0;
  // False for a virtual clock that moves only when the program takes in input or waits, so that
  // nothing computed in between can be limited by that clock.
  virtual bool ClockRunsWhileComputing() { return true; }
  // Local time of day at NowMs(), in seconds since midnight (with fraction).
  virtual double SecondsSinceMidnight() = 0;

  // A step boundary: take in whatever input has arrived. When nothing has changed for a while
  // the backend may sleep, but never past `deadline_ms` (the next clock tick or pause end).
  virtual void Poll(std::int64_t deadline_ms) = 0;
  // Idle until `deadline_ms` or until a key is waiting, collecting input meanwhile.
  virtual void WaitUntil(std::int64_t deadline_ms) = 0;
  // True once the user asked the program to end (the window was closed, the script ran out).
  virtual bool QuitRequested() = 0;

  virtual PointerState& Pointer() = 0;
  // The program read the pointer position (a backend may hold a press back until it has).
  virtual void PointerPositionRead() {}
  virtual void WarpPointer(int x, int y) = 0;
  virtual int PeekKey() = 0;  // kNoKey when none
  virtual int TakeKey() = 0;  // kNoKey when none

  // Called at a step boundary whenever the picture or the pointer changed since the last call.
  virtual void Present(const Frame& frame) = 0;
  virtual void Beep() = 0;
  // A line the program wrote to the 80x25 text screen (the headless runner logs it).
  virtual void TextLine(const std::string& /*line*/) {}

  // The program waits for the other player of a remote game, or no longer does (the headless
  // runner's `await` holds its script meanwhile).
  virtual void NotePeerAwaited(bool /*awaited*/) {}
  // The code of the game this side hosts, shown while the other side has yet to join, in the
  // form a player types; empty once it is not. The page offers a link that joins it.
  virtual void NoteGameCode(const std::string& /*code*/) {}

  // Something to wait on beside the input (the connection to a broker), or nullptr. Every poll
  // services it when it is ready; a backend that sleeps wakes for it.
  void SetWaitable(Waitable* waitable) { waitable_ = waitable; }
  Waitable* waitable() const { return waitable_; }

 protected:
  // Services the waitable, if any, when it is ready now or due.
  void ServiceWaitable() {
    if (waitable_ != nullptr) WaitOnWaitable(*waitable_, -1, 0, [this] { return NowMs(); });
  }

 private:
  Waitable* waitable_ = nullptr;
};

}  // namespace qv
