/*
 * Gives the program its screen, text, mouse, keys, clock tick and pauses on top of a backend.
 * Step() is the heart of it: it shows the frame, polls the backend, takes in keys and runs a due
 * tick, and the calls that read the mouse or a key go through it. A program that loops on those
 * calls therefore keeps everything moving. Pause() does the same work while it waits. The program
 * ends by a thrown ProgramStop, from EndProgram() or when the backend reports a request to quit.
 */
#include "platform/platform.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/conversions.h"
#include "platform/files.h"

namespace qv {
namespace {

// The service's own pointer before the program installs one: a plain arrow, white with a black
// edge, hot spot at its tip.
std::array<std::uint8_t, 64> DefaultArrow() {
  // Words 0 to 15 are the screen mask and 16 to 31 the cursor mask, with the leftmost pixel in the
  // top bit. Rows 0 to 10 hold row + 1 pixels: row 3 has four, the outer two black and the inner
  // two white, which makes 0x0FFF and 0x6000.
  std::array<std::uint16_t, 32> words{};
  for (int row = 0; row < 16; ++row) {
    std::uint16_t screen = 0xFFFF, cursor = 0;
    int width = row < 11 ? row + 1 : 0;
    for (int col = 0; col < width; ++col) {
      auto bit = static_cast<std::uint16_t>(0x8000 >> col);
      screen &= static_cast<std::uint16_t>(~bit);
      bool edge = col == 0 || col == width - 1 || row == 10;
      if (!edge) cursor |= bit;
    }
    words[row] = screen;
    words[16 + row] = cursor;
  }
  std::array<std::uint8_t, 64> bytes{};
  for (int i = 0; i < 32; ++i) {
    // Low byte first, the order in which pointer_image() puts the words together again.
    bytes[2 * i] = static_cast<std::uint8_t>(words[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(words[i] >> 8);
  }
  return bytes;
}

}  // namespace

Platform::Platform(Backend& backend) : backend_(backend), shape_(DefaultArrow()) {
  text_.AttachGraphics(&screen_);
  // The sink captures `this`, so the object must stay at its address for as long as text_ may call
  // it.
  text_.SetLineSink([this](const std::string& line) { backend_.TextLine(line); });
  SetTextMode();
}

void Platform::EndProgram() {
  // An unfinished line and the last picture go out before the throw, as nothing after it runs
  // here.
  text_.FlushLine();
  Present();
  throw ProgramStop{ProgramStop::kEnded};
}

void Platform::SetGraphicsMode(int mode) {
  // A mode that is unknown or not offered leaves the current screen as it was.
  if ((mode != 12 && mode != 9) || !backend_.DisplayOffers(mode)) {
    Raise(kIllegalFunctionCall);
    return;
  }
  screen_.SetMode(mode);
  text_.AttachGraphics(&screen_);
}

void Platform::SetTextMode() { text_.EnterTextMode(); }

void Platform::SetTextLayout(int columns, int rows) { Raise(text_.SetTextLayout(columns, rows)); }

void Platform::SetTextWindow(int first_row, int last_row) {
  Raise(text_.SetTextWindow(first_row, last_row));
}

void Platform::LocateText(int row, int column) { Raise(text_.LocateText(row, column)); }

void Platform::PrintNumber(double value, bool end_line) {
  text_.PrintText(PrintedNumber(value), end_line);
}

// Only the length of `format` counts. 42 in "####" prints as two blanks and 42; 12345 in "###"
// does not fit and prints whole as %12345. A minus sign takes up a place too.
void Platform::PrintFormatted(long value, std::string_view format) {
  std::string digits = std::to_string(value);
  auto width = static_cast<long>(format.size());
  if (static_cast<long>(digits.size()) > width) {
    text_.PrintText("%" + digits, false);
  } else {
    text_.PrintText(std::string(static_cast<size_t>(width) - digits.size(), ' ') + digits, false);
  }
}

void Platform::RunDrawString(std::string_view text, std::span<const double> values) {
  Raise(qv::RunDrawString(screen_, rotation_, text, values));
}

// ---- mouse ----

int Platform::MouseReset() {
  if (!backend_.MousePresent()) return 0;
  // Hidden until one ShowPointer(true) raises the count to 0.
  visibility_ = -1;
  shape_ = DefaultArrow();
  hot_x_ = hot_y_ = 0;
  // The range has to cover the whole screen before the pointer is centred, because
  // SetPointerPosition clamps to it and an old, narrower range would hold the pointer back.
  range_x1_ = range_y1_ = 0;
  range_x2_ = screen_.width() - 1;
  range_y2_ = screen_.height() - 1;
  SetPointerPosition(screen_.width() / 2, screen_.height() / 2);
  pointer().left_presses = pointer().right_presses = 0;
  return 2;
}

// A counter, shown at 0 and hidden below. Hides add up, so two of them need two shows, but it
// never rises above 0: extra shows are not saved up against a later hide.
void Platform::ShowPointer(bool show) {
  if (show) {
    visibility_ = std::min(0, visibility_ + 1);
  } else {
    --visibility_;
  }
}

int Platform::LeftPresses() {
  Step();
  // Reading clears the count, so each press is reported once; the Step before it brings in the
  // newest ones.
  return std::exchange(pointer().left_presses, 0);
}

int Platform::RightPresses() {
  Step();
  return std::exchange(pointer().right_presses, 0);
}

int Platform::LeftHeld() {
  Step();
  return pointer().left_down ? -1 : 0;
}

int Platform::RightHeld() {
  Step();
  return pointer().right_down ? -1 : 0;
}

Platform::Point Platform::PointerPosition() {
  Step();
  // The stored position is left alone and only the answer is clamped. It is copied before the
  // backend is told of the read, so nothing the backend does then can change it.
  Point at{std::clamp(pointer().x, range_x1_, range_x2_),
           std::clamp(pointer().y, range_y1_, range_y2_)};
  backend_.PointerPositionRead();
  return at;
}

void Platform::SetPointerPosition(int x, int y) {
  x = std::clamp(x, range_x1_, range_x2_);
  y = std::clamp(y, range_y1_, range_y2_);
  pointer().x = x;
  pointer().y = y;
  backend_.WarpPointer(x, y);
}

// The corners may come in either order. Sorting them keeps low <= high, which std::clamp requires.
// The pointer is not moved; its position is clamped when it is read or drawn.
void Platform::SetPointerRange(int x1, int y1, int x2, int y2) {
  range_x1_ = std::min(x1, x2);
  range_x2_ = std::max(x1, x2);
  range_y1_ = std::min(y1, y2);
  range_y2_ = std::max(y1, y2);
}

void Platform::SetPointerShape(std::string_view shape, int hot_x, int hot_y) {
  // A shape shorter than 64 bytes is ignored together with its hot spot; bytes past the 64th are
  // not used.
  if (shape.size() < shape_.size()) return;
  std::memcpy(shape_.data(), shape.data(), shape_.size());
  hot_x_ = hot_x;
  hot_y_ = hot_y;
}

// ---- clock event ----

void Platform::RunTickHandler() {
  if (!tick_handler_) return;
  // The handler may itself call something that steps. The flag stops a second tick from starting
  // inside it and turns EnableTicks, DisableTicks and HoldTicks into no-ops until it returns.
  in_tick_handler_ = true;
  tick_handler_();
  in_tick_handler_ = false;
  // The event is on again once its handler returns.
  tick_state_ = TickState::kEnabled;
}

void Platform::RunTickIfDue() {
  std::int64_t now = backend_.NowMs();
  if (now >= next_tick_ms_) {
    // The next whole second: at 2500 it becomes 3000, at exactly 3000 it becomes 4000. Seconds
    // missed in between merge into one pending tick.
    next_tick_ms_ = (now / 1000 + 1) * 1000;
    // A disabled event loses its tick; an enabled or held one keeps it until it may run.
    if (tick_state_ != TickState::kDisabled || in_tick_handler_) tick_pending_ = true;
  }
  if (tick_pending_ && tick_state_ == TickState::kEnabled && !in_tick_handler_) {
    tick_pending_ = false;
    RunTickHandler();
  }
}

void Platform::EnableTicks() {
  if (in_tick_handler_) return;
  tick_state_ = TickState::kEnabled;
  // A tick kept while the event was held runs here at once, before the caller goes on.
  if (tick_pending_) {
    tick_pending_ = false;
    RunTickHandler();
  }
}

void Platform::DisableTicks() {
  if (in_tick_handler_) return;
  tick_state_ = TickState::kDisabled;
  tick_pending_ = false;
}

// Unlike DisableTicks it keeps a pending tick and lets new ones become pending, to run after
// EnableTicks.
void Platform::HoldTicks() {
  if (in_tick_handler_) return;
  tick_state_ = TickState::kHeld;
}

// ---- step boundary ----

PointerImage Platform::pointer_image() {
  PointerImage p;
  p.visible = visibility_ >= 0 && !text_.text_mode();
  p.x = std::clamp(pointer().x, range_x1_, range_x2_);
  p.y = std::clamp(pointer().y, range_y1_, range_y2_);
  p.hot_x = hot_x_;
  p.hot_y = hot_y_;
  for (int i = 0; i < 16; ++i) {
    // Bytes 0 to 31 are the screen mask and 32 to 63 the cursor mask, two to a row, low byte
    // first.
    p.screen_mask[i] = static_cast<std::uint16_t>(shape_[2 * i] | shape_[2 * i + 1] << 8);
    p.cursor_mask[i] = static_cast<std::uint16_t>(shape_[32 + 2 * i] | shape_[33 + 2 * i] << 8);
  }
  return p;
}

// Hands the backend a frame only when something differs from the last one. The screen and the text
// each carry a generation number, and comparing those with the remembered ones saves comparing
// pixels.
void Platform::Present() {
  Frame frame;
  if (text_.text_mode()) {
    frame.width = 640;
    frame.height = 400;
    frame.pixels = text_.TextModePixels().data();
  } else {
    frame.width = screen_.width();
    frame.height = screen_.height();
    frame.pixels = screen_.pixels();
  }
  frame.text_rows = text_.rows();
  frame.text_chars = text_.chars().data();
  frame.text_colors = text_.colors().data();
  frame.pointer = pointer_image();
  const PointerImage& p = frame.pointer;
  // A pointer hidden both then and now counts as unchanged wherever it is, so moving it causes no
  // redraw.
  bool pointer_same =
      presented_pointer_.visible == p.visible &&
      (!p.visible || (presented_pointer_.x == p.x && presented_pointer_.y == p.y &&
                      presented_pointer_.hot_x == p.hot_x && presented_pointer_.hot_y == p.hot_y &&
                      presented_pointer_.screen_mask == p.screen_mask &&
                      presented_pointer_.cursor_mask == p.cursor_mask));
  if (presented_once_ && pointer_same && presented_pixels_ == screen_.generation() &&
      presented_text_ == text_.generation()) {
    return;
  }
  // The whole frame is new on the first call, after a change of mode or height, and in text mode
  // whenever the text changed.
  frame.whole = !presented_once_ || presented_text_mode_ != text_.text_mode() ||
                presented_height_ != frame.height ||
                (text_.text_mode() && presented_text_ != text_.generation());
  // Must come before presented_pixels_ is updated below: it asks what changed since the previous
  // frame.
  if (!frame.whole && !text_.text_mode()) frame.changed = screen_.ChangedSince(presented_pixels_);
  presented_once_ = true;
  presented_text_mode_ = text_.text_mode();
  presented_height_ = frame.height;
  presented_pixels_ = screen_.generation();
  presented_text_ = text_.generation();
  presented_pointer_ = p;
  backend_.Present(frame);
}

void Platform::Step() {
  if (backend_.QuitRequested()) throw ProgramStop{ProgramStop::kCloseRequested};
  Present();
  // Ticks that are off need no exact time, so the limit is then simply a second ahead.
  std::int64_t deadline =
      tick_state_ == TickState::kDisabled ? backend_.NowMs() + 1000 : next_tick_ms_;
  backend_.Poll(deadline);
  // Asked again because the poll may be what brought the request in.
  if (backend_.QuitRequested()) throw ProgramStop{ProgramStop::kCloseRequested};
  // Keys come in before the tick, so a handler that looks at the buffer finds the newest ones.
  TakeInKeys();
  RunTickIfDue();
}

void Platform::Pause(int seconds) {
  if (seconds <= 0) return;
  // A key left over from before (typed where nothing reads keys) would end every pause at once.
  FlushKeys();
  // Widened before the multiplication, so a long pause cannot overflow an int.
  std::int64_t end = backend_.NowMs() + static_cast<std::int64_t>(seconds) * 1000;
  for (;;) {
    if (backend_.QuitRequested()) throw ProgramStop{ProgramStop::kCloseRequested};
    Present();
    // An enabled tick cuts the pause short: a 3 second pause begun at 2500 ms, with the next tick
    // at 3000, ends at 3000 and not at 5500. With ticks held or off, or inside the handler, it
    // lasts its full time unless a key comes.
    bool ticks_end_it = tick_state_ == TickState::kEnabled && !in_tick_handler_;
    std::int64_t deadline = ticks_end_it ? std::min(end, next_tick_ms_) : end;
    backend_.WaitUntil(deadline);
    if (backend_.QuitRequested()) throw ProgramStop{ProgramStop::kCloseRequested};
    TakeInKeys();
    // The key stays in the buffer: demo mode, which spends its time in the flash of each move,
    // ends on it, and a replay stops on it; the next pause or line entry drops it, and so does
    // a human turn (DropKeyThatEndedPause).
    if (!keys_.empty()) {
      front_key_ended_pause_ = true;
      return;
    }
    std::int64_t now = backend_.NowMs();
    // The handler runs before the pause returns, so the caller already sees its effects.
    if (ticks_end_it && now >= next_tick_ms_) {
      RunTickIfDue();
      return;
    }
    if (now >= next_tick_ms_) RunTickIfDue();  // held: remembered for later
    if (now >= end) return;
  }
}

std::string Platform::TimeOfDay() {
  // The remainder wraps a full day to 00:00:00. 45005 seconds split into 12, 30 and 5.
  auto seconds = static_cast<long>(std::floor(backend_.SecondsSinceMidnight())) % 86400;
  char text[16];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return text;
}

// Empties the backend's queue even when the buffer is full: each key that finds no room is dropped
// with a beep, unless keys_unbounded_ lifts the limit.
void Platform::TakeInKeys() {
  for (int key = backend_.TakeKey(); key != kNoKey; key = backend_.TakeKey()) {
    if (keys_.size() < kKeyBufferSize || keys_unbounded_) {
      keys_.push_back(key);
    } else {
      backend_.Beep();
    }
  }
}

std::string Platform::ReadKey() {
  const int key = ReadKeyCode();
  if (key == kNoKey) return "";
  // Codes above 255 become two characters, a zero and the low byte, so the length tells them from
  // ordinary keys; no key gives an empty string.
  if (key > 0xFF) return std::string{'\0', static_cast<char>(key & 0xFF)};
  return std::string(1, static_cast<char>(key));
}

int Platform::ReadKeyCode() {
  Step();
  // Read before it is removed. Nothing here waits for a key: with an empty buffer the answer is
  // kNoKey.
  const int key = WaitingKey();
  TakeWaitingKey();
  return key;
}

void Platform::TakeWaitingKey() {
  if (keys_.empty()) return;
  keys_.pop_front();
  // The flag speaks of the front key alone, so it must go with that key, or DropKeyThatEndedPause
  // would discard the one behind it.
  front_key_ended_pause_ = false;
}

void Platform::DropKeyThatEndedPause() {
  if (front_key_ended_pause_) TakeWaitingKey();
}

void Platform::FlushKeys() {
  // The backend's queue is drained too, otherwise its old keys would arrive with the next
  // TakeInKeys.
  while (backend_.TakeKey() != kNoKey) {
  }
  keys_.clear();
  front_key_ended_pause_ = false;
}

void Platform::Randomize(double seed) {
  std::uint64_t bits = 0;
  static_assert(sizeof bits == sizeof seed);
  // Uses the bit pattern and not the rounded value, so seeds that differ only in their fraction
  // still start different sequences, and an equal seed repeats its own.
  std::memcpy(&bits, &seed, sizeof bits);
  random_state_ = bits ^ 0x9E3779B97F4A7C15ull;
}

double Platform::RandomNumber() {
  // SplitMix64: any uniform generator will do; this one is small and the same everywhere.
  std::uint64_t z = (random_state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // The top 53 bits, as many as a double holds exactly, scaled by 2^-53: the result starts at 0
  // and stays below 1.
  return static_cast<double>(z >> 11) * 0x1.0p-53;
}

void Platform::ListFiles(const std::string& pattern) {
  std::vector<std::string> names = qv::ListFiles(pattern, errors_);
  if (names.empty()) {
    // As the command interpreter's own listing does when nothing matches.
    Raise(kFileNotFound);
    return;
  }
  // One column short of the width, so that ending a row never wraps onto an empty one.
  for (const std::string& row : ListingRows(names, TextScreen::kColumns - 1)) {
    text_.PrintText(row, true);
  }
}

long Platform::FreeMemory() {
  long pages = sysconf(_SC_AVPHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  // sysconf answers -1 when it has no value, and that must not enter the product.
  if (pages < 0 || size < 0) return 0;
  return pages * size;
}

}  // namespace qv
