#include "platform/web/web_backend.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/cp437.h"
#include "platform/window/typed_keys.h"

// The page's side of the backend lives in `Module.qv` (web/page.js): its event queue, the
// canvas, the sound, what the address asks for.
// clang-format would take the JavaScript for C++ (and write !== as != =).
// clang-format off
EM_JS(double, qv_now_ms, (), { return performance.now(); });

EM_JS(double, qv_seconds_since_midnight, (), {
  var d = new Date();
  return d.getHours() * 3600 + d.getMinutes() * 60 + d.getSeconds() + d.getMilliseconds() / 1000;
});

EM_JS(int, qv_offers_mode, (int mode), { return Module.qv.offersMode(mode) ? 1 : 0; });

EM_JS(char*, qv_command_line, (), {
  var text = Module.qv.commandLine();
  var size = lengthBytesUTF8(text) + 1;
  var at = _malloc(size);
  stringToUTF8(text, at, size);
  return at;
});

EM_JS(int, qv_take_events, (int* out, int most), {
  var queue = Module.qv.events;
  var n = Math.min(queue.length, most);
  for (var i = 0; i < n; i++) HEAP32[(out >> 2) + i] = queue[i];
  queue.splice(0, n);
  return n;
});

EM_JS(void, qv_yield, (double ms, int idle), {
  return Asyncify.handleSleep(function(wake_up) { Module.qv.sleep(ms, wake_up, idle); });
});

EM_JS(void, qv_present,
      (const unsigned char* rgba, int x, int y, int w, int h, int width, int height),
      { Module.qv.present(HEAPU8.subarray(rgba, rgba + w * h * 4), x, y, w, h, width, height); });

EM_JS(void, qv_beep, (), { Module.qv.beep(); });

EM_JS(void, qv_ended, (), { Module.qv.ended(); });

EM_JS(void, qv_peer_awaited, (int awaited), { Module.qv.peerAwaited(awaited !== 0); });

EM_JS(void, qv_game_code, (const char* code), { Module.qv.gameCode(UTF8ToString(code)); });

// clang-format on

namespace qv {
namespace {

// The page's events, four numbers each: a kind, then its values.
enum EventKind {
  kMoved = 1,     // x, y, 1 when over the picture (0 in the margin, clamped to it)
  kButton = 2,    // x, y, button (0 left, 2 right) * 2 + down
  kLeft = 3,      // the pointer left the canvas
  kControl = 4,   // a key code: 8 Backspace, 13 Enter, 27 Escape, or one above 255 (backend.h)
  kCharacter = 5  // a typed character's code point
};
constexpr int kEventSize = 4;
constexpr int kMostEvents = 64;
// The longest one sleep lasts: an event ends it sooner, and a deadline far away (ticks off) must
// not reach the browser's timers, which take a delay beyond 2^31 ms as none at all.
constexpr std::int64_t kLongestSleepMs = 1000;

}  // namespace

WebBackend::WebBackend() {
  start_ms_ = static_cast<std::int64_t>(qv_now_ms());
  events_.resize(kEventSize * kMostEvents);
}

bool WebBackend::DisplayOffers(int mode) { return qv_offers_mode(mode) != 0; }

std::string WebBackend::CommandLine() {
  char* text = qv_command_line();
  std::string line = text;
  std::free(text);
  return line;
}

std::int64_t WebBackend::NowMs() { return static_cast<std::int64_t>(qv_now_ms()) - start_ms_; }

double WebBackend::SecondsSinceMidnight() { return qv_seconds_since_midnight(); }

int WebBackend::TakeEvents() {
  int count = 0;
  for (;;) {
    int n = qv_take_events(events_.data(), static_cast<int>(events_.size()));
    for (int i = 0; i + kEventSize <= n; i += kEventSize) {
      const int* e = events_.data() + i;
      const ScreenPoint at{e[1], e[2], true};
      switch (e[0]) {
        case kMoved:
          pointer_over_ = true;
          picture_.SetPointerOver(true);
          system_at_ = ScreenPoint{e[1], e[2], e[3] != 0};
          input_.Moved(*system_at_, NowMs());
          break;
        case kButton:
          input_.Button(e[3] / 2 == 0, (e[3] & 1) != 0, at, NowMs());
          break;
        case kLeft:
          pointer_over_ = false;
          system_at_.reset();
          picture_.SetPointerOver(false);
          input_.LeftWindow();
          break;
        case kControl:
          keys_.push_back(e[1]);
          break;
        case kCharacter: {
          std::string utf8;
          AppendUtf8(utf8, static_cast<char32_t>(e[1]));
          for (int code : TypedKeys(utf8.c_str())) {
            if (code == kNoGlyph) {
              Beep();
            } else {
              keys_.push_back(code);
            }
          }
          break;
        }
        default:
          break;
      }
      ++count;
    }
    if (n < static_cast<int>(events_.size())) return count;
  }
}

void WebBackend::Yield(std::int64_t ms, bool idle) {
  for (const PixelRect& r : picture_.changed()) {
    picture_.Compose(r, rgba_);
    qv_present(rgba_.data(), r.x, r.y, r.w, r.h, picture_.width(), picture_.height());
  }
  picture_.Uploaded();
  qv_yield(static_cast<double>(std::clamp<std::int64_t>(ms, 0, kLongestSleepMs)), idle ? 1 : 0);
  last_yield_ms_ = NowMs();
}

void WebBackend::ServiceBroker() {
  if (Waitable* w = waitable()) w->Service(NowMs());
}

std::int64_t WebBackend::WithBrokerDeadline(std::int64_t deadline_ms) const {
  const Waitable* w = waitable();
  const std::int64_t due = w != nullptr ? w->DeadlineMs() : -1;
  return due >= 0 ? std::min(deadline_ms, due) : deadline_ms;
}

void WebBackend::Poll(std::int64_t deadline_ms) {
  ServiceBroker();
  std::int64_t now = NowMs();
  input_.Polled(now);
  // A press held back for the program is input it has not seen yet.
  bool input = TakeEvents() > 0 || input_.holding_back();
  bool shown = std::exchange(shown_since_poll_, false);
  if (idle_.MaySleep(now, input, shown)) {
    // Nothing happens: the browser has the time until the next thing due or the next event.
    // The program waits for input only when no release of a quick click is still to come.
    // The page wakes the program early for the broker as well as for input.
    const std::int64_t release_ms = input_.ReleaseDueMs();
    Yield(std::min(WithBrokerDeadline(deadline_ms), release_ms) - now, release_ms == INT64_MAX);
    if (TakeEvents() > 0) idle_.NoteInput(NowMs());
    ServiceBroker();
  } else if (now - last_yield_ms_ >= kYieldEveryMs) {
    Yield(0);
    if (TakeEvents() > 0) idle_.NoteInput(NowMs());
    ServiceBroker();
  }
  idle_.PollEnded(NowMs());
}

void WebBackend::WaitUntil(std::int64_t deadline_ms) {
  for (;;) {
    std::int64_t now = NowMs();
    input_.Polled(now);
    if (TakeEvents() > 0) idle_.NoteInput(now);
    if (!keys_.empty() || now >= deadline_ms) break;
    Yield(std::min(WithBrokerDeadline(deadline_ms), input_.ReleaseDueMs()) - now);
    ServiceBroker();
  }
  shown_since_poll_ = false;
  idle_.PollEnded(NowMs());
}

int WebBackend::TakeKey() {
  if (keys_.empty()) return kNoKey;
  int key = keys_.front();
  keys_.pop_front();
  return key;
}

void WebBackend::Present(const Frame& frame) {
  if (!frame.pixels || frame.width <= 0 || frame.height <= 0) return;
  if (frame.pointer.visible) {
    input_.Shown(system_at_);
  } else {
    input_.Hidden();
  }
  if (frame.width != picture_.width() || frame.height != picture_.height()) {
    input_.Confine(frame.width, frame.height);
  }
  if (picture_.Take(frame, pointer_over_)) shown_since_poll_ = true;
}

void WebBackend::Beep() { qv_beep(); }

void WebBackend::NotePeerAwaited(bool awaited) { qv_peer_awaited(awaited ? 1 : 0); }

void WebBackend::NoteGameCode(const std::string& code) { qv_game_code(code.c_str()); }

void WebBackend::ProgramEnded() {
  Yield(0);
  qv_ended();
}

}  // namespace qv
