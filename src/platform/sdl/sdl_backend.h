#pragma once
// The real machine: a resizable SDL2 window that shows the frames, and the mouse, keyboard, clock
// and sound behind it. This directory is the only place that includes SDL.

#include <signal.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/sdl/console_font.h"
#include "platform/sdl/sharp_scaler.h"
#include "platform/sdl/x11_connection.h"
#include "platform/window/idle_gate.h"
#include "platform/window/pointer_input.h"
#include "platform/window/view_geometry.h"

struct SDL_Window;
struct SDL_Surface;
union SDL_Event;

namespace qv {

struct SdlOptions {
  // Window size at start as a multiple of 640x480; 0 takes the largest that fits the desktop.
  int scale = 0;
  // The screen modes the display offers: 12 (640x480) and 9 (640x350).
  bool offers_mode_12 = true;
  bool offers_mode_9 = true;
  // Desktop fullscreen from the start (Alt+Enter and F11 still toggle it).
  bool fullscreen = false;
  std::string title = "Quorvinta";
  // Where F12 writes its screenshots, made when missing; empty: the current directory, beside
  // the game's files.
  std::string screenshot_dir;

  // The defaults, overridden by QV_SCALE ("1", "2", ...) and QV_DISPLAY (the modes offered, as
  // "12 9", "12", "9" or "none"); the game's command-line options override these in turn.
  static SdlOptions FromEnvironment();
};

class SdlBackend : public Backend {
 public:
  // Opens the window (the sound device is opened at the first beep, so that start-up does not
  // wait for the sound system's probe). Throws std::runtime_error when SDL
  // has no video. Without a display to show the window on (SDL would fall back to an invisible
  // driver that nobody asked for) no screen mode is offered. SIGHUP, SIGINT and SIGTERM, like a
  // lost connection to the display, become quit requests, as closing the window is.
  explicit SdlBackend(std::string command_line, SdlOptions options = {});
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  bool DisplayOffers(int mode) override;
  bool MousePresent() override { return true; }
  std::string CommandLine() override { return command_line_; }

  std::int64_t NowMs() override;
  double SecondsSinceMidnight() override;

  void Poll(std::int64_t deadline_ms) override;
  void WaitUntil(std::int64_t deadline_ms) override;
  bool QuitRequested() override;
  // True when the program has to end because the connection to the display broke.
  bool DisplayLost() { return DisplayGone(); }

  PointerState& Pointer() override { return input_.state(); }
  void PointerPositionRead() override { input_.PositionRead(NowMs()); }
  // The program's pointer moves; the system pointer stays where the user has it.
  void WarpPointer(int x, int y) override;
  int PeekKey() override { return keys_.empty() ? kNoKey : keys_.front(); }
  int TakeKey() override;

  void Present(const Frame& frame) override;
  void Beep() override;

 private:
  // Opens the sound device, quietly if it can; only the first call tries.
  void OpenAudio();
  void SetWindowIcon();
  // F12: the last picture as a palette PNG in the screenshot directory, as the headless
  // runner's `shot` writes it, with the time in its name; where it went is said on standard
  // error and, for a while, in the window's title.
  void SaveScreenshot();
  // Shows `note` after the window's name in its title until `until_ms` (0: the name alone).
  void SetTitleNote(const std::string& note, std::int64_t until_ms);
  std::int64_t TitleNoteDueMs() const {
    return title_note_until_ms_ != 0 ? title_note_until_ms_ : INT64_MAX;
  }
  // The palette index the window shows at a pixel of the frame, before the pointer.
  std::uint8_t ShownIndex(int x, int y) const;
  void CatchStopSignals();
  // True once the connection to the display broke: from then on SDL is not called again.
  bool DisplayGone();
  int PumpEvents();  // returns the number of events taken in
  // What `events` taken in since `motions_before` motion events were counted amount to.
  IdleGate::Input InputKind(int events, int motions_before) const;
  void HandleEvent(const SDL_Event& event);
  void HandleText(const char* utf8);
  void HandleKeyDown(const SDL_Event& event);
  // Sleeps until an event arrives or `until_ms`, whichever is first; takes the events in.
  void SleepUntil(std::int64_t until_ms);
  // The same with a waitable to watch as well: back as soon as it was serviced, so that the
  // program sees what arrived.
  void SleepWatching(Waitable& waitable, std::int64_t until_ms);
  // When the picture held back for frame pacing is due, or far in the future when none is.
  std::int64_t RenderDueMs() const;
  void RenderIfDue(std::int64_t now_ms);
  void Render();
  // The whole window is drawn again at the next render (it was exposed, resized, reset).
  void RepaintAll();
  // The pointer as the window should show it now: hidden while the system pointer is outside.
  PointerImage PointerToShow() const;
  // Brings `shown_` up to date with `pixels_` and the pointer inside `r` (frame pixels).
  void Compose(const PixelRect& r);
  ViewGeometry Geometry() const;
  // Where the system pointer is on the picture, if it is in the window.
  std::optional<ScreenPoint> SystemPointer() const;
  void ToggleFullscreen();

  std::string command_line_;
  SdlOptions options_;

  SDL_Window* window_ = nullptr;
  std::unique_ptr<X11Wakeup> x11_wakeup_;  // made when a waitable is first watched
  // The window's own surface, drawn by SharpScaler and handed to the display by rectangles.
  // (Its size, to see a resize: SDL makes a new surface then.)
  int surface_w_ = 0, surface_h_ = 0;
  SharpScaler scaler_;
  // The window's pixel format is not 0xAARRGGBB: the scaler draws here, and SDL converts.
  SDL_Surface* staging_ = nullptr;

  // The latest picture the program presented, kept because the frame's pixels are only lent.
  bool have_frame_ = false;
  int frame_w_ = 640;
  int frame_h_ = 480;
  std::vector<std::uint8_t> pixels_;
  // On the 80x25 text screen the window shows the cells with 8x16 glyphs, as a VGA card did,
  // where the frame has 8x8 ones with doubled rows (which stand in when the font cannot be read).
  bool text_screen_ = false;
  std::unique_ptr<Glyphs8x16> glyphs16_;
  std::vector<std::uint8_t> text_chars_;
  std::vector<std::uint8_t> text_colors_;
  PointerImage pointer_image_;
  // The frame as the window shows it, pointer drawn in, as 0xRRGGBB; and the pointer drawn in.
  std::vector<std::uint32_t> shown_;
  PointerImage shown_pointer_;
  // What changed since the window was last drawn (frame pixels): all of it, or these.
  bool damage_whole_ = true;
  std::vector<PixelRect> damage_;
  bool render_pending_ = true;  // the window does not show the latest picture yet
  std::int64_t last_render_ms_ = INT64_MIN / 2;

  IdleGate idle_;
  int motion_events_ = 0;  // counted, so that a poll knows whether it brought only motion
  bool shown_since_poll_ = false;

  PointerInput input_;
  // The program's pointer is drawn only while the system pointer is in the window: left at the
  // edge, it would claim a place the user's pointer is not at.
  bool pointer_in_window_ = false;
  std::deque<int> keys_;
  bool quit_ = false;
  bool display_lost_ = false;
  // The handlers the stop signals had before, put back when the window goes.
  struct SavedAction {
    int signal;
    struct sigaction action;
  };
  std::vector<SavedAction> saved_actions_;

  // With QV_TIMING set, when the window was asked for (SDL's milliseconds), until the first
  // picture with the program's pointer on it, a complete screen, has been shown; -1 otherwise.
  std::int64_t timing_from_ms_ = -1;
  // When the title's note goes (0: there is none).
  std::int64_t title_note_until_ms_ = 0;
  bool audio_tried_ = false;
  std::uint32_t audio_device_ = 0;
  std::vector<std::int16_t> beep_;
};

}  // namespace qv
