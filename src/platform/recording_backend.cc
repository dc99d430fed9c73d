#include "platform/recording_backend.h"

#include <cerrno>
#include <cmath>
#include <cstdio>

#include "platform/key_names.h"

namespace qv {

RecordingBackend::RecordingBackend(Backend& inner, std::ostream& out, const std::string& title)
    : inner_(inner), out_(out) {
  out_ << "# " << title << "\n";
  std::string display;
  if (inner_.DisplayOffers(12)) display += " 12";
  if (inner_.DisplayOffers(9)) display += " 9";
  out_ << "display" << (display.empty() ? " none" : display) << "\n";
  out_ << "mouse " << (inner_.MousePresent() ? "yes" : "no") << "\n";
  if (!inner_.CommandLine().empty()) out_ << "args " << inner_.CommandLine() << "\n";
  // The time of day when the program's clock stood at 0, to the second the script can give.
  double start = inner_.SecondsSinceMidnight() - static_cast<double>(inner_.NowMs()) / 1000.0;
  auto seconds = static_cast<long>(std::floor(start));
  seconds = ((seconds % 86400) + 86400) % 86400;
  char time[16];
  std::snprintf(time, sizeof time, "%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  out_ << "time " << time << "\n";
  const PointerState& p = inner_.Pointer();
  x_ = p.x;
  y_ = p.y;
  if (x_ != 320 || y_ != 240) Write("move " + std::to_string(x_) + " " + std::to_string(y_));
  Flush();
}

RecordingBackend::~RecordingBackend() {
  if (!finished_) WriteEnd();
}

void RecordingBackend::WriteEnd() {
  const std::int64_t now = inner_.NowMs();
  if (now > written_ms_) out_ << "wait " << now - written_ms_ << "\n";
  Flush();
  finished_ = true;
}

int RecordingBackend::Finish() {
  if (!finished_) WriteEnd();
  return write_error_;
}

void RecordingBackend::Flush() {
  if (write_error_ != 0) return;
  // A full buffer is written out by the `<<` that overflows it, and only what the recorder does
  // itself runs between that and here, so errno still tells why it failed.
  if (out_) {
    errno = 0;
    out_.flush();
  }
  if (!out_) write_error_ = errno != 0 ? errno : EIO;
}

std::string RecordingBackend::KeyName(int key) { return qv::KeyName(key); }

void RecordingBackend::Write(const std::string& command) {
  const std::int64_t now = inner_.NowMs();
  // Commands in the same millisecond share one wait. written_ms_ starts at 0, so the first wait
  // counts from the clock's zero, the moment the time line gives.
  if (now > written_ms_) {
    out_ << "wait " << now - written_ms_ << "\n";
    written_ms_ = now;
  }
  out_ << command << "\n";
}

void RecordingBackend::Before() {
  const PointerState& p = inner_.Pointer();
  left_presses_before_ = p.left_presses;
  right_presses_before_ = p.right_presses;
}

// Takes the replay's button through `presses` presses to the final state `down`. From a button
// that is up, two presses ending up give press, release, press, release.
void RecordingBackend::WriteButton(bool left, int presses, bool down) {
  bool& replay_down = left ? left_down_ : right_down_;
  const std::string name = left ? " left" : " right";
  for (int i = 0; i < presses; ++i) {
    // Every press of the replay is a button going down, so one that is down goes up first.
    if (replay_down) Write("release" + name);
    Write("press" + name);
    replay_down = true;
  }
  if (replay_down != down) Write((down ? "press" : "release") + name);
  replay_down = down;
}

void RecordingBackend::After() {
  const PointerState& p = inner_.Pointer();
  const int left_presses = std::max(0, p.left_presses - left_presses_before_);
  const int right_presses = std::max(0, p.right_presses - right_presses_before_);
  if (p.x != x_ || p.y != y_) {
    x_ = p.x;
    y_ = p.y;
    Write("move " + std::to_string(x_) + " " + std::to_string(y_));
  }
  if (left_presses > 0 || p.left_down != left_down_) WriteButton(true, left_presses, p.left_down);
  if (right_presses > 0 || p.right_down != right_down_) {
    WriteButton(false, right_presses, p.right_down);
  }
  Flush();
}

void RecordingBackend::Poll(std::int64_t deadline_ms) {
  Before();
  inner_.Poll(deadline_ms);
  After();
}

void RecordingBackend::WaitUntil(std::int64_t deadline_ms) {
  Before();
  inner_.WaitUntil(deadline_ms);
  After();
}

void RecordingBackend::PointerPositionRead() {
  // A backend may hand over a press it held back once the program has read the position.
  Before();
  inner_.PointerPositionRead();
  After();
}

void RecordingBackend::WarpPointer(int x, int y) {
  inner_.WarpPointer(x, y);
  // The replay's backend puts the pointer there as well when the program asks it to.
  x_ = inner_.Pointer().x;
  y_ = inner_.Pointer().y;
}

int RecordingBackend::TakeKey() {
  const int key = inner_.TakeKey();
  if (key == kNoKey) return key;
  const std::string name = KeyName(key);
  if (name.empty()) {
    Write("# key " + std::to_string(key) + ": no script command gives it");
  } else {
    Write("key " + name);
  }
  Flush();
  return key;
}

}  // namespace qv
