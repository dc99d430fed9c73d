#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <dlfcn.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "platform/png.h"
#include "platform/sdl/beep.h"
#include "platform/sdl/x11_connection.h"
#include "platform/window/typed_keys.h"

namespace qv {

extern const std::uint8_t kWindowIconPng[];
extern const std::size_t kWindowIconPngSize;

namespace {

// The 80x25 text screen, 8x16 pixels a cell.
constexpr int kTextScreenRows = 25;
constexpr int kTextScreenColumns = 80;

// At most one picture a frame: a burst of drawing shows its last state, not every step of it.
constexpr std::int64_t kFrameMs = 16;
// A sleep is taken in slices no longer than this: a stop signal that lands on another of the
// process's threads does not wake the wait, and is seen at the end of the slice.
constexpr std::int64_t kSleepSliceMs = 100;

// Set by the handler of the stop signals; a signal handler can do no more than that.
volatile std::sig_atomic_t stop_signalled = 0;

void OnStopSignal(int /*signal*/) { stop_signalled = 1; }

// How long the window's title tells where a screenshot went.
constexpr std::int64_t kTitleNoteMs = 5000;

// Beeps in a row play one after the other, as the speaker did, but a long burst of them is cut
// short rather than kept sounding for seconds after the program stopped asking.
constexpr int kMostQueuedBeeps = 4;

std::runtime_error SdlFailure(const char* what) {
  return std::runtime_error(std::string(what) + ": " + SDL_GetError());
}

// The key codes the program knows that do not come as text: control characters never do.
int KeyCode(SDL_Keycode sym, Uint16 mod) {
  ControlKey key;
  key.shift = (mod & KMOD_SHIFT) != 0;
  key.ctrl = (mod & KMOD_CTRL) != 0;
  key.alt = (mod & KMOD_ALT) != 0;
  if (sym >= SDLK_a && sym <= SDLK_z) {
    key.name = ControlKey::kLetter;
    key.number = static_cast<int>(sym - SDLK_a);
  } else if (sym >= SDLK_F1 && sym <= SDLK_F12) {
    key.name = ControlKey::kF;
    key.number = static_cast<int>(sym - SDLK_F1) + 1;
  } else {
    switch (sym) {
      case SDLK_BACKSPACE:
        key.name = ControlKey::kBackspace;
        break;
      case SDLK_TAB:
        key.name = ControlKey::kTab;
        break;
      case SDLK_RETURN:
      case SDLK_KP_ENTER:
        key.name = ControlKey::kEnter;
        break;
      case SDLK_ESCAPE:
        key.name = ControlKey::kEscape;
        break;
      case SDLK_UP:
        key.name = ControlKey::kUp;
        break;
      case SDLK_DOWN:
        key.name = ControlKey::kDown;
        break;
      case SDLK_LEFT:
        key.name = ControlKey::kLeft;
        break;
      case SDLK_RIGHT:
        key.name = ControlKey::kRight;
        break;
      default:
        break;
    }
  }
  return ControlKeyCode(key);
}

// ALSA's library writes every failed probe of a device to standard error, and SDL probes several
// where there is no sound card: its messages would be the only thing the game wrote to the
// terminal. The library SDL loads is the one loaded here, so its error handler is taken too.
void SilentAlsaError(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/,
                     const char* /*format*/, ...) {}

void QuietAlsa() {
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY);
  if (!alsa) return;  // without ALSA there is nothing to quieten
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  auto set_handler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set_handler) set_handler(SilentAlsaError);
  // The library stays loaded, as the handler must stay set for SDL's use of it.
}

// Without XDG_RUNTIME_DIR no Wayland compositor can be reached (unless WAYLAND_DISPLAY names its
// socket by a full path), yet SDL's probe of it makes libwayland write "XDG_RUNTIME_DIR is
// invalid or not set" on the terminal: its log is silenced then.
void SilentWaylandLog(const char* /*format*/, va_list /*args*/) {}

void QuietUnreachableWayland() {
  const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if ((runtime_dir && *runtime_dir) || (display && display[0] == '/')) return;
  void* wayland = dlopen("libwayland-client.so.0", RTLD_LAZY);
  if (!wayland) return;
  auto set_handler = reinterpret_cast<void (*)(void (*)(const char*, va_list))>(
      dlsym(wayland, "wl_log_set_handler_client"));
  if (set_handler) set_handler(SilentWaylandLog);
}

bool SamePointer(const PointerImage& a, const PointerImage& b) {
  if (a.visible != b.visible) return false;
  if (!a.visible) return true;  // a hidden pointer's shape and place do not show
  return a.x == b.x && a.y == b.y && a.hot_x == b.hot_x && a.hot_y == b.hot_y &&
         a.screen_mask == b.screen_mask && a.cursor_mask == b.cursor_mask;
}

}  // namespace

SdlOptions SdlOptions::FromEnvironment() {
  SdlOptions options;
  if (const char* scale = std::getenv("QV_SCALE")) {
    int value = std::atoi(scale);
    if (value >= 1 && value <= 16) options.scale = value;
  }
  if (const char* display = std::getenv("QV_DISPLAY")) {
    options.offers_mode_12 = options.offers_mode_9 = false;
    std::istringstream words(display);
    std::string word;
    while (words >> word) {
      if (word == "12") options.offers_mode_12 = true;
      if (word == "9") options.offers_mode_9 = true;
    }
  }
  return options;
}

SdlBackend::SdlBackend(std::string command_line, SdlOptions options)
    : command_line_(std::move(command_line)), options_(std::move(options)) {
  // Presenting waits for nobody: pictures are paced by the frame interval, not by vsync.
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  // An idle board game is no reason to keep the screen saver away or to turn off the
  // desktop's compositor.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // The click that brings the window to the front is a click on the game, as it was on a machine
  // that had nothing else on its screen.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Full-resolution output on HiDPI screens there too (ALLOW_HIGHDPI does it elsewhere).
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  SDL_SetHint(SDL_HINT_APP_NAME, options_.title.c_str());
  // SDL would take SIGINT and SIGTERM only; the backend takes all the stop signals alike.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");

  if (const char* timing = std::getenv("QV_TIMING"); timing && *timing) {
    timing_from_ms_ = static_cast<std::int64_t>(SDL_GetTicks64());
  }
  QuietUnreachableWayland();
  ForgiveSendsToGoneWindows();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) throw SdlFailure("SDL video");
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
      !(asked && std::strstr(asked, driver))) {
    // SDL fell back to a driver whose window nobody can see: a game nobody can play would run
    // on unnoticed until killed. Without a screen mode the program says why and ends.
    std::fprintf(stderr, "quorvinta: no display could be opened\n");
    options_.offers_mode_12 = options_.offers_mode_9 = false;
  }

  int scale = options_.scale;
  SDL_Rect usable{0, 0, kDisplayWidth, kDisplayHeight};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    // A window asked for larger than the screen would open with its picture cut off and its
    // frame out of reach: it opens at the largest scale that fits instead.
    const int fitting = InitialScale(usable.w, usable.h);
    if (scale > fitting) {
      std::fprintf(stderr,
                   "quorvinta: scale %d does not fit the screen (%dx%d); the window opens at "
                   "scale %d\n",
                   scale, usable.w, usable.h, fitting);
      scale = fitting;
    }
    if (scale <= 0) scale = fitting;
  }
  if (scale <= 0) scale = 1;
  const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                       (options_.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  // The picture goes to the window's own surface, scaled in software by the rectangles that
  // changed. On X11 that surface is shared memory that the server copies from; left to itself
  // SDL would put an OpenGL texture behind it, which redraws the whole window for every change
  // and, where the only OpenGL is a software rasteriser, keeps a pool of threads and tens of
  // megabytes for it. Other drivers have no surface of their own: SDL puts a renderer behind
  // it, OpenGL first, which needs a window made for it (made without, the window would be made
  // a second time when the renderer comes, a good part of start-up).
  const bool x11 = driver && std::strcmp(driver, "x11") == 0;
  if (x11) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  const char* render_driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  const bool gl_first = !x11 && (!render_driver || std::strncmp(render_driver, "opengl", 6) == 0);
  window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kDisplayWidth * scale, kDisplayHeight * scale,
                             flags | (gl_first ? SDL_WINDOW_OPENGL : 0));
  if (!window_ && gl_first) {
    // No OpenGL here: a plain window, for the renderer SDL finds instead.
    window_ =
        SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         kDisplayWidth * scale, kDisplayHeight * scale, flags);
  }
  if (!window_) {
    SDL_Quit();
    throw SdlFailure("SDL window");
  }
  SDL_SetWindowMinimumSize(window_, kDisplayWidth / 4, kDisplayHeight / 4);
  // The program draws its own pointer from its masks; the system's must not stand over it.
  SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();
  pointer_in_window_ = SDL_GetMouseFocus() == window_;
  WatchX11Connection(window_);
  CatchStopSignals();
  SetWindowIcon();
  Render();  // black until the first picture, rather than whatever was on the screen
  // The black is no picture of the program's: its first one is shown without waiting a frame.
  last_render_ms_ = INT64_MIN / 2;
}

SdlBackend::~SdlBackend() {
  for (const SavedAction& saved : saved_actions_) sigaction(saved.signal, &saved.action, nullptr);
  // On a dead display connection every call would only fail, and some drivers do not take that
  // well; the process is ending anyway.
  if (DisplayGone()) return;
  if (audio_device_) SDL_CloseAudioDevice(audio_device_);
  if (staging_) SDL_FreeSurface(staging_);
  SDL_DestroyWindow(window_);
  SDL_Quit();
}

void SdlBackend::CatchStopSignals() {
  stop_signalled = 0;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Reads and writes of files go on; only the wait for events is cut short.
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGHUP, SIGINT, SIGTERM}) {
    struct sigaction before {};
    sigaction(signal, nullptr, &before);
    // A signal ignored when the game was started (nohup) stays ignored.
    if (before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
    saved_actions_.push_back({signal, before});
  }
}

bool SdlBackend::QuitRequested() {
  if (stop_signalled || DisplayGone()) quit_ = true;
  return quit_;
}

bool SdlBackend::DisplayGone() {
  if (!display_lost_ && X11ConnectionLost()) display_lost_ = true;
  return display_lost_;
}

void SdlBackend::SetWindowIcon() {
  ArgbPicture icon;
  if (!ReadPng(kWindowIconPng, kWindowIconPngSize, icon)) return;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      icon.pixels.data(), icon.width, icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return;
  SDL_SetWindowIcon(window_, surface);  // SDL keeps a copy
  SDL_FreeSurface(surface);
}

void SdlBackend::OpenAudio() {
  if (std::exchange(audio_tried_, true)) return;
  // Sound is a nicety: without a device (or without a sound system at all) the game runs silent.
  QuietAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec want{};
  want.freq = kBeepRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  want.callback = nullptr;  // samples are queued
  SDL_AudioSpec have{};
  // With no changes allowed SDL converts to whatever the device takes.
  audio_device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!audio_device_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  beep_ = BeepSamples(kBeepRate);
  SDL_PauseAudioDevice(audio_device_, 0);
}

void SdlBackend::Beep() {
  if (DisplayGone()) return;
  OpenAudio();
  if (!audio_device_) return;
  auto bytes = static_cast<Uint32>(beep_.size() * sizeof beep_[0]);
  if (SDL_GetQueuedAudioSize(audio_device_) >= bytes * kMostQueuedBeeps) return;
  SDL_QueueAudio(audio_device_, beep_.data(), bytes);
}

bool SdlBackend::DisplayOffers(int mode) {
  return (mode == 12 && options_.offers_mode_12) || (mode == 9 && options_.offers_mode_9);
}

std::int64_t SdlBackend::NowMs() { return static_cast<std::int64_t>(SDL_GetTicks64()); }

double SdlBackend::SecondsSinceMidnight() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + now.tv_nsec / 1e9;
}

// ---- input ----

void SdlBackend::Poll(std::int64_t deadline_ms) {
  if (QuitRequested()) return;
  ServiceWaitable();
  std::int64_t now = NowMs();
  if (title_note_until_ms_ != 0 && now >= title_note_until_ms_) SetTitleNote("", 0);
  input_.Polled(now);
  RenderIfDue(now);
  // A press held back for the program is input it has not seen yet.
  int motions_before = motion_events_;
  int events = PumpEvents();
  IdleGate::Input input = InputKind(events, motions_before);
  if (input_.holding_back()) input = IdleGate::Input::kOther;
  bool shown = std::exchange(shown_since_poll_, false);
  if (idle_.MaySleep(now, input, shown) && !QuitRequested()) {
    SleepUntil(std::min({deadline_ms, RenderDueMs(), input_.ReleaseDueMs(), TitleNoteDueMs()}));
    RenderIfDue(NowMs());
  }
  idle_.PollEnded(NowMs());
}

void SdlBackend::WaitUntil(std::int64_t deadline_ms) {
  for (;;) {
    if (QuitRequested()) return;
    std::int64_t now = NowMs();
    input_.Polled(now);
    RenderIfDue(now);
    if (title_note_until_ms_ != 0 && now >= title_note_until_ms_) SetTitleNote("", 0);
    if (PumpEvents() > 0) idle_.NoteInput(now);
    if (QuitRequested() || !keys_.empty() || now >= deadline_ms) break;
    SleepUntil(std::min({deadline_ms, RenderDueMs(), input_.ReleaseDueMs(), TitleNoteDueMs()}));
  }
  shown_since_poll_ = false;
  idle_.PollEnded(NowMs());
}

void SdlBackend::SleepUntil(std::int64_t until_ms) {
  if (Waitable* w = waitable(); w != nullptr && !DisplayGone()) {
    SleepWatching(*w, until_ms);
    return;
  }
  for (;;) {
    std::int64_t wait = std::min(until_ms - NowMs(), kSleepSliceMs);
    if (wait <= 0 || QuitRequested()) return;
    SDL_Event event;
    int motions_before = motion_events_;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(wait)) == 1) {
      HandleEvent(event);
      int events = PumpEvents() + 1;
      idle_.NoteInput(NowMs(), InputKind(events, motions_before));
      return;
    }
  }
}

void SdlBackend::SleepWatching(Waitable& waitable, std::int64_t until_ms) {
  if (!x11_wakeup_) x11_wakeup_ = std::make_unique<X11Wakeup>(window_);
  const int x11 = x11_wakeup_->Descriptor();
  // Without a descriptor of the display's to sleep on, short sleeps keep the window answering.
  constexpr std::int64_t kBlindSliceMs = 10;
  for (;;) {
    std::int64_t wait = std::min(until_ms - NowMs(), x11 >= 0 ? kSleepSliceMs : kBlindSliceMs);
    if (wait <= 0 || QuitRequested()) return;
    // Events SDL or Xlib already hold would not wake a sleep on the descriptors.
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0 ||
        x11_wakeup_->EventsQueued()) {
      wait = 0;
    }
    int motions_before = motion_events_;
    const WaitResult woke = WaitOnWaitable(waitable, x11, wait, [this] { return NowMs(); });
    const int events = PumpEvents();
    if (events > 0) idle_.NoteInput(NowMs(), InputKind(events, motions_before));
    if (events > 0 || woke.serviced) return;
  }
}

IdleGate::Input SdlBackend::InputKind(int events, int motions_before) const {
  if (events <= 0) return IdleGate::Input::kNone;
  return events > motion_events_ - motions_before ? IdleGate::Input::kOther
                                                  : IdleGate::Input::kMotion;
}

int SdlBackend::PumpEvents() {
  int count = 0;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    HandleEvent(event);
    ++count;
  }
  return count;
}

void SdlBackend::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      quit_ = true;
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          quit_ = true;
          break;
        case SDL_WINDOWEVENT_ENTER:
          pointer_in_window_ = true;
          render_pending_ = true;
          break;
        case SDL_WINDOWEVENT_LEAVE:
          pointer_in_window_ = false;
          input_.LeftWindow();
          render_pending_ = true;
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          RepaintAll();
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_DEVICE_RESET:
    case SDL_RENDER_TARGETS_RESET:
      RepaintAll();
      break;
    case SDL_MOUSEMOTION:
      ++motion_events_;
      if (!pointer_in_window_) render_pending_ = true;
      pointer_in_window_ = true;
      input_.Moved(WindowToScreen(Geometry(), event.motion.x, event.motion.y), NowMs());
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const bool down = event.type == SDL_MOUSEBUTTONDOWN;
      const ScreenPoint at = WindowToScreen(Geometry(), event.button.x, event.button.y);
      switch (event.button.button) {
        case SDL_BUTTON_LEFT:
        case SDL_BUTTON_RIGHT:
          input_.Button(event.button.button == SDL_BUTTON_LEFT, down, at, NowMs());
          break;
        case SDL_BUTTON_MIDDLE:
          input_.MiddleButton(down, at, NowMs());
          break;
        default:
          break;
      }
      break;
    }
    case SDL_TEXTINPUT:
      HandleText(event.text.text);
      break;
    case SDL_KEYDOWN:
      HandleKeyDown(event);
      break;
    default:
      break;
  }
}

void SdlBackend::HandleText(const char* utf8) {
  for (int code : TypedKeys(utf8)) {
    if (code == kNoGlyph) {
      Beep();
    } else {
      keys_.push_back(code);
    }
  }
}

void SdlBackend::HandleKeyDown(const SDL_Event& event) {
  SDL_Keycode sym = event.key.keysym.sym;
  bool is_enter = sym == SDLK_RETURN || sym == SDLK_KP_ENTER;
  if (sym == SDLK_F11 || (is_enter && (event.key.keysym.mod & KMOD_ALT))) {
    if (!event.key.repeat) ToggleFullscreen();
    return;  // the window's business, not a key for the program
  }
  if (sym == SDLK_F12) {
    if (!event.key.repeat) SaveScreenshot();
    return;
  }
  int code = KeyCode(sym, event.key.keysym.mod);
  if (code != kNoKey) keys_.push_back(code);
}

int SdlBackend::TakeKey() {
  if (keys_.empty()) return kNoKey;
  int key = keys_.front();
  keys_.pop_front();
  return key;
}

void SdlBackend::WarpPointer(int x, int y) {
  // Warping the system pointer would pull the user's pointer back into the window after every
  // step of the help window, and hold it there: the movements count relative instead.
  input_.Placed(x, y);
}

std::optional<ScreenPoint> SdlBackend::SystemPointer() const {
  if (!pointer_in_window_) return std::nullopt;
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  return WindowToScreen(Geometry(), x, y);
}

ViewGeometry SdlBackend::Geometry() const {
  ViewGeometry g;
  SDL_GetWindowSize(window_, &g.window_w, &g.window_h);
  SDL_GetWindowSizeInPixels(window_, &g.output_w, &g.output_h);
  g.frame_w = frame_w_;
  g.frame_h = frame_h_;
  return g;
}

void SdlBackend::ToggleFullscreen() {
  bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  RepaintAll();
}

void SdlBackend::SaveScreenshot() {
  if (!have_frame_) return;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
  std::error_code ec;
  std::filesystem::path dir = options_.screenshot_dir;
  if (!dir.empty()) {
    std::filesystem::create_directories(dir, ec);
    if (ec) {
      // The shot is not lost for a folder that cannot be made: it goes beside the game's files.
      std::fprintf(stderr, "quorvinta: cannot make %s: %s\n", dir.string().c_str(),
                   ec.message().c_str());
      dir.clear();
    }
  }
  // Two shots in one second are two files.
  std::filesystem::path name = dir / (std::string("quorvinta-") + stamp + ".png");
  for (int n = 2; std::filesystem::exists(name, ec); ++n) {
    name = dir / (std::string("quorvinta-") + stamp + "-" + std::to_string(n) + ".png");
  }
  std::string error;
  if (!WritePalettePng(name.string(), frame_w_, frame_h_, pixels_.data(), error)) {
    std::fprintf(stderr, "quorvinta: no screenshot: %s\n", error.c_str());
    SetTitleNote("no screenshot: " + error, NowMs() + kTitleNoteMs);
    return;
  }
  const std::filesystem::path path = std::filesystem::absolute(name, ec);
  const std::string saved = ec ? name.string() : path.string();
  std::fprintf(stderr, "quorvinta: screenshot saved as %s\n", saved.c_str());
  // Started from the launcher nobody reads standard error: the title says it too.
  SetTitleNote("screenshot saved as " + saved, NowMs() + kTitleNoteMs);
}

void SdlBackend::SetTitleNote(const std::string& note, std::int64_t until_ms) {
  title_note_until_ms_ = until_ms;
  const std::string title = note.empty() ? options_.title : options_.title + " - " + note;
  SDL_SetWindowTitle(window_, title.c_str());
}

// ---- output ----

void SdlBackend::Present(const Frame& frame) {
  if (!frame.pixels || frame.width <= 0 || frame.height <= 0 || DisplayGone()) return;
  if (frame.pointer.visible) {
    input_.Shown(SystemPointer());
  } else {
    input_.Hidden();
  }
  bool resized = frame.width != frame_w_ || frame.height != frame_h_;
  size_t count = static_cast<size_t>(frame.width) * frame.height;
  // The program presents whenever it drew, and it redraws the same things over and over (a
  // status line on every pass of a menu): only a picture that differs is news. A whole picture
  // is compared with the one shown (a caller that does not say what changed presents whole
  // pictures on every pass).
  // The text screen is the only picture of 640x400.
  const bool text_screen = frame.width == 640 && frame.height == 400 &&
                           frame.text_rows == kTextScreenRows && frame.text_chars &&
                           frame.text_colors;
  const size_t cells = static_cast<size_t>(kTextScreenRows) * kTextScreenColumns;
  bool whole = frame.whole || resized || !have_frame_ || text_screen != text_screen_;
  bool same_pixels = whole ? have_frame_ && !resized && text_screen == text_screen_ &&
                                 std::memcmp(frame.pixels, pixels_.data(), count) == 0 &&
                                 (!text_screen ||
                                  (std::memcmp(frame.text_chars, text_chars_.data(), cells) == 0 &&
                                   std::memcmp(frame.text_colors, text_colors_.data(), cells) == 0))
                           : frame.changed.empty();
  if (same_pixels && SamePointer(frame.pointer, pointer_image_)) return;
  if (same_pixels) whole = false;
  text_screen_ = text_screen;
  if (text_screen) {
    // Read when first needed, not at start-up, which the text screen seldom follows.
    if (!glyphs16_) {
      glyphs16_ =
          std::make_unique<Glyphs8x16>(TextScreenGlyphs(std::getenv("QV_CONSOLE_FONT"), stderr));
    }
    text_chars_.assign(frame.text_chars, frame.text_chars + cells);
    text_colors_.assign(frame.text_colors, frame.text_colors + cells);
  }
  if (resized) {
    frame_w_ = frame.width;
    frame_h_ = frame.height;
    input_.Confine(frame_w_, frame_h_);
  }
  if (whole) {
    pixels_.assign(frame.pixels, frame.pixels + count);
    damage_whole_ = true;
  } else {
    for (const PixelRect& r : frame.changed) {
      for (int y = r.y; y < r.y + r.h; ++y) {
        size_t at = static_cast<size_t>(y) * frame_w_ + r.x;
        std::memcpy(pixels_.data() + at, frame.pixels + at, static_cast<size_t>(r.w));
      }
      damage_.push_back(r);
    }
  }
  pointer_image_ = frame.pointer;
  have_frame_ = true;
  render_pending_ = true;
  shown_since_poll_ = true;
  RenderIfDue(NowMs());
}

std::int64_t SdlBackend::RenderDueMs() const {
  return render_pending_ ? last_render_ms_ + kFrameMs : INT64_MAX;
}

void SdlBackend::RenderIfDue(std::int64_t now_ms) {
  if (render_pending_ && now_ms >= RenderDueMs() && !DisplayGone()) Render();
}

std::uint8_t SdlBackend::ShownIndex(int x, int y) const {
  if (!text_screen_) return pixels_[static_cast<size_t>(y) * frame_w_ + x];
  const size_t cell = static_cast<size_t>(y / 16) * kTextScreenColumns + x / 8;
  const std::uint8_t bits = (*glyphs16_)[text_chars_[cell] * 16 + y % 16];
  return (bits & (0x80 >> (x % 8))) ? text_colors_[cell] : 0;
}

void SdlBackend::RepaintAll() {
  damage_whole_ = true;
  render_pending_ = true;
}

PointerImage SdlBackend::PointerToShow() const {
  PointerImage p = pointer_image_;
  p.visible = p.visible && pointer_in_window_;
  return p;
}

namespace {

// The frame pixels under the pointer's 16x16 image.
PixelRect PointerRect(const PointerImage& p) { return {p.x - p.hot_x, p.y - p.hot_y, 16, 16}; }

PixelRect Clip(const PixelRect& r, int w, int h) {
  int x1 = std::max(r.x, 0), y1 = std::max(r.y, 0);
  int x2 = std::min(r.x + r.w, w), y2 = std::min(r.y + r.h, h);
  if (x1 >= x2 || y1 >= y2) return {};
  return {x1, y1, x2 - x1, y2 - y1};
}

}  // namespace

void SdlBackend::Compose(const PixelRect& r) {
  if (text_screen_) {
    for (int y = r.y; y < r.y + r.h; ++y) {
      size_t at = static_cast<size_t>(y) * frame_w_;
      for (int x = r.x; x < r.x + r.w; ++x) shown_[at + x] = kPalette[ShownIndex(x, y) & 15];
    }
  } else {
    ToRgb(pixels_.data(), frame_w_, r, shown_.data());
  }
  const PointerImage& p = shown_pointer_;
  if (!p.visible) return;
  PixelRect under = Clip(PointerRect(p), frame_w_, frame_h_);
  int x1 = std::max(r.x, under.x), x2 = std::min(r.x + r.w, under.x + under.w);
  int y1 = std::max(r.y, under.y), y2 = std::min(r.y + r.h, under.y + under.h);
  for (int y = y1; y < y2; ++y) {
    int row = y - (p.y - p.hot_y);
    for (int x = x1; x < x2; ++x) {
      unsigned bit = 0x8000u >> (x - (p.x - p.hot_x));
      unsigned screen = (p.screen_mask[row] & bit) ? 15 : 0;
      unsigned cursor = (p.cursor_mask[row] & bit) ? 15 : 0;
      size_t at = static_cast<size_t>(y) * frame_w_ + x;
      shown_[at] = kPalette[((ShownIndex(x, y) & screen) ^ cursor) & 15];
    }
  }
}

void SdlBackend::Render() {
  render_pending_ = false;
  last_render_ms_ = NowMs();
  // SDL makes the surface anew after a resize; asking for it every time costs nothing.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  Rect dest = FitPicture(surface->w, surface->h);
  bool whole = damage_whole_ || surface->w != surface_w_ || surface->h != surface_h_ ||
               !scaler_.ConfiguredFor(frame_w_, frame_h_, dest) || shown_.size() != pixels_.size();
  surface_w_ = surface->w;
  surface_h_ = surface->h;
  PointerImage pointer = PointerToShow();
  if (!SamePointer(pointer, shown_pointer_)) {
    if (shown_pointer_.visible) damage_.push_back(PointerRect(shown_pointer_));
    if (pointer.visible) damage_.push_back(PointerRect(pointer));
  }
  shown_pointer_ = pointer;

  std::vector<SDL_Rect> updated;
  if (have_frame_) {
    if (whole) {
      shown_.resize(pixels_.size());
      scaler_.Configure(frame_w_, frame_h_, dest);
      Compose({0, 0, frame_w_, frame_h_});
    } else {
      for (PixelRect& r : damage_) {
        r = Clip(r, frame_w_, frame_h_);
        if (r.w > 0) Compose(r);
      }
    }
  }
  // The scaler writes 0xAARRGGBB; a window of another format gets it through a surface of that
  // one, converted by SDL.
  bool direct = surface->format->BytesPerPixel == 4 && surface->format->Rmask == 0xFF0000u &&
                surface->format->Gmask == 0x00FF00u && surface->format->Bmask == 0x0000FFu;
  SDL_Surface* target = surface;
  if (!direct) {
    if (!staging_ || staging_->w != surface->w || staging_->h != surface->h) {
      if (staging_) SDL_FreeSurface(staging_);
      staging_ =
          SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_ARGB8888);
      if (!staging_) return;
      whole = true;
    }
    target = staging_;
  }
  if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) return;
  auto* out = static_cast<std::uint32_t*>(target->pixels);
  int pitch = target->pitch / 4;
  if (whole) {
    for (int y = 0; y < target->h; ++y) {
      std::fill_n(out + static_cast<size_t>(y) * pitch, target->w, 0xFF000000u);
    }
    if (have_frame_) scaler_.Scale(shown_.data(), dest, out, pitch);
    updated.push_back({0, 0, target->w, target->h});
  } else if (have_frame_) {
    for (const PixelRect& r : damage_) {
      if (r.w <= 0) continue;
      Rect o = scaler_.OutputOf(r);
      if (o.w <= 0) continue;
      scaler_.Scale(shown_.data(), o, out, pitch);
      updated.push_back({o.x, o.y, o.w, o.h});
    }
  }
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  damage_.clear();
  damage_whole_ = false;
  if (!direct) {
    for (SDL_Rect& r : updated) SDL_BlitSurface(staging_, &r, surface, &r);
  }
  if (updated.empty()) return;
  if (updated.size() == 1 && updated[0].w == surface->w && updated[0].h == surface->h) {
    SDL_UpdateWindowSurface(window_);
  } else {
    SDL_UpdateWindowSurfaceRects(window_, updated.data(), static_cast<int>(updated.size()));
  }
  if (timing_from_ms_ >= 0 && have_frame_ && pointer_image_.visible) {
    std::fprintf(stderr, "quorvinta: the first screen was shown %lld ms after start-up began\n",
                 static_cast<long long>(NowMs() - timing_from_ms_));
    timing_from_ms_ = -1;
  }
}

}  // namespace qv
