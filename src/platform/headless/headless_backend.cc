/*
 * Replays a script of input against a virtual millisecond clock and records what the program
 * shows. Poll and WaitUntil are where now_ moves; after each step Pace may hold the program back
 * to real time, and then RunDueEvents applies the script events that have come due. Those events
 * change the pointer and the key queue, or write shots and dumps from the copy that Present stored
 * last. A failed output is kept in output_error_, where a later failure replaces an earlier one.
 */
#include "platform/headless/headless_backend.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <tuple>

#include "platform/cp437.h"
#include "platform/png.h"

namespace qv {

// The picture starts as 640x480 pixels of color 0, matching the initial width_ and height_, so a
// shot taken before the first Present still has a full buffer to read. `log` is held by reference
// and must outlive the backend.
HeadlessBackend::HeadlessBackend(Script script, std::ostream& log)
    : script_(std::move(script)), log_(log), pixels_(640 * 480, 0) {}

bool HeadlessBackend::DisplayOffers(int mode) {
  return (mode == 12 && script_.offers_mode_12) || (mode == 9 && script_.offers_mode_9);
}

double HeadlessBackend::SecondsSinceMidnight() {
  // A remainder rather than a loop of days: a script may reach far into virtual time.
  return std::fmod(script_.start_seconds + static_cast<double>(now_) / 1000.0, 86400.0);
}

void HeadlessBackend::Log(const std::string& what) { log_ << now_ << ' ' << what << '\n'; }

void HeadlessBackend::Beep() { Log("beep"); }

void HeadlessBackend::TextLine(const std::string& line) {
  std::string utf8;
  for (unsigned char c : line) utf8 += Cp437ToUtf8(c);
  Log("text " + utf8);
}

bool HeadlessBackend::QuitRequested() { return ScriptRanOut(); }

void HeadlessBackend::Poll(std::int64_t /*deadline_ms*/) {
  ++now_;
  Pace();
  RunDueEvents();
}

// Returns short of the deadline once a key is queued or the script has run out; pointer events do
// not end the wait.
void HeadlessBackend::WaitUntil(std::int64_t deadline_ms) {
  // Every event due by now has run, so the next one (or the end of the script) lies ahead.
  while (now_ < deadline_ms && keys_.empty() && !ScriptRanOut()) {
    std::int64_t next =
        next_ < script_.events.size() ? script_.events[next_].time : script_.end_time;
    // While an await holds the script, its events are no deadline: the time goes on in steps.
    if (held_since_ >= 0) next = now_ + 10;
    // Jumps straight to the next event but not past the deadline: at 100 with deadline 500 and an
    // event at 130, time becomes 130. The lower bound of one millisecond keeps the loop moving
    // when an event lies at the current time, as one at 0 does at the start.
    now_ = std::max(now_ + 1, std::min(deadline_ms, next));
    Pace();
    RunDueEvents();
  }
}

namespace {
std::int64_t RealMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
// How long an await waits for the other side before the script goes on regardless.
constexpr std::int64_t kAwaitGiveUpMs = 60000;
}  // namespace

void HeadlessBackend::Pace() {
  Waitable* w = waitable();
  if (!w) {
    pacing_ = false;
    return;
  }
  // The bases are taken afresh whenever a waitable appears, so virtual time that passed without
  // one does not count as a lead.
  if (!pacing_) {
    pacing_ = true;
    pace_virtual_base_ = now_;
    pace_real_base_ = RealMs();
  }
  for (;;) {
    // With 50 ms of virtual and 20 ms of real time gone since the bases, the lead is 30 ms. It is
    // worked out again after each wait, and the waitable gets one wait of zero length even when
    // there is no lead.
    const std::int64_t ahead = (now_ - pace_virtual_base_) - (RealMs() - pace_real_base_);
    WaitOnWaitable(*w, -1, std::max<std::int64_t>(ahead, 0), [this] { return now_; });
    if (ahead <= 0) return;
  }
}

void HeadlessBackend::Delay(std::int64_t ms) {
  for (size_t i = next_; i < script_.events.size(); ++i) script_.events[i].time += ms;
  script_.end_time += ms;
}

void HeadlessBackend::RunDueEvents() {
  if (held_since_ >= 0) {
    if (peer_awaited_ && RealMs() < await_gives_up_ms_) return;
    if (peer_awaited_) Log("await gave up");
    // The rest of the script keeps its spacing: held at 200 and released at 350, a key due at 210
    // comes at 360.
    Delay(now_ - held_since_);
    held_since_ = -1;
  }
  while (next_ < script_.events.size() && script_.events[next_].time <= now_) {
    // The index moves on before the event is handled, so a released await is not met a second
    // time.
    const ScriptEvent& e = script_.events[next_++];
    if (e.kind == ScriptEvent::kAwait) {
      if (!peer_awaited_) continue;
      held_since_ = now_;
      await_gives_up_ms_ = RealMs() + kAwaitGiveUpMs;
      return;
    }
    Run(e);
  }
}

void HeadlessBackend::WarpPointer(int x, int y) {
  pointer_.x = x;
  pointer_.y = y;
}

int HeadlessBackend::TakeKey() {
  if (keys_.empty()) return kNoKey;
  int key = keys_.front();
  keys_.pop_front();
  return key;
}

void HeadlessBackend::Run(const ScriptEvent& e) {
  switch (e.kind) {
    case ScriptEvent::kMove:
      if (e.place == ScriptPlace::kPixel) {
        pointer_.x = e.x;
        pointer_.y = e.y;
      } else if (place_finder_) {
        std::tie(pointer_.x, pointer_.y) = place_finder_(e.place, e.x, e.y);
      } else {
        output_error_ = "a named place in the script, and nothing to find it";
      }
      break;
    case ScriptEvent::kPress:
      // Only a change from up to down counts as a press; a repeated press without a release adds
      // nothing.
      if (e.left && !pointer_.left_down) {
        pointer_.left_down = true;
        ++pointer_.left_presses;
      }
      if (e.right && !pointer_.right_down) {
        pointer_.right_down = true;
        ++pointer_.right_presses;
      }
      break;
    case ScriptEvent::kRelease:
      if (e.left) pointer_.left_down = false;
      if (e.right) pointer_.right_down = false;
      break;
    case ScriptEvent::kKey:
      keys_.push_back(e.key);
      break;
    case ScriptEvent::kShot:
    case ScriptEvent::kShotWithPointer: {
      std::vector<std::uint8_t> pixels =
          e.kind == ScriptEvent::kShot ? pixels_ : PixelsWithPointer();
      std::string error;
      if (!WritePalettePng(e.file, width_, height_, pixels.data(), error)) output_error_ = error;
      break;
    }
    case ScriptEvent::kDump:
      WriteDump(e.file);
      break;
    case ScriptEvent::kAwait:
      break;
  }
}

void HeadlessBackend::Present(const Frame& frame) {
  width_ = frame.width;
  height_ = frame.height;
  pixels_.assign(frame.pixels, frame.pixels + static_cast<size_t>(width_) * height_);
  pointer_image_ = frame.pointer;
  text_rows_ = frame.text_rows;
  size_t cells = static_cast<size_t>(text_rows_) * 80;
  text_chars_.assign(frame.text_chars, frame.text_chars + cells);
  text_colors_.assign(frame.text_colors, frame.text_colors + cells);
}

std::vector<std::uint8_t> HeadlessBackend::PixelsWithPointer() const {
  std::vector<std::uint8_t> pixels = pixels_;
  const PointerImage& p = pointer_image_;
  if (!p.visible) return pixels;
  for (int row = 0; row < 16; ++row) {
    for (int col = 0; col < 16; ++col) {
      int x = p.x - p.hot_x + col, y = p.y - p.hot_y + row;
      if (x < 0 || y < 0 || x >= width_ || y >= height_) continue;
      int bit = 0x8000 >> col;
      int s = (p.screen_mask[row] & bit) ? 15 : 0;
      int c = (p.cursor_mask[row] & bit) ? 15 : 0;
      std::uint8_t& pixel = pixels[static_cast<size_t>(y) * width_ + x];
      // AND with the screen mask, then XOR with the cursor mask: bits 1 and 0 keep the pixel, 0
      // and 0 give color 0, 0 and 1 give 15, and 1 and 1 invert it, so 6 becomes 9.
      pixel = static_cast<std::uint8_t>((pixel & s) ^ c);
    }
  }
  return pixels;
}

void HeadlessBackend::WriteDump(const std::string& file) {
  std::ofstream out(file, std::ios::binary);
  for (int row = 0; row < text_rows_; ++row) {
    for (int col = 0; col < 80; ++col) out << Cp437ToUtf8(text_chars_[row * 80 + col]);
    out << '\n';
  }
  out << "--\n";
  static const char kHex[] = "0123456789ABCDEF";
  for (int row = 0; row < text_rows_; ++row) {
    for (int col = 0; col < 80; ++col) out << kHex[text_colors_[row * 80 + col] & 15];
    out << '\n';
  }
  // Flushed before the test, so that a write error still hidden in the buffer is noticed.
  out.flush();
  if (!out) output_error_ = file + ": cannot write the text dump";
}

}  // namespace qv
