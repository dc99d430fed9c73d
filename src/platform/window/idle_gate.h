#pragma once
// When a poll may sleep until the next event or deadline.
//
// The program waits for clicks by polling the mouse in a tight loop, so an idle menu would burn a
// whole core unless the backend sleeps inside those polls. Sleeping in the wrong poll costs
// responsiveness instead: the program takes an input event in over several polls (position,
// right presses, left presses) before it acts, so the polls right after input must not sleep; nor
// the poll right after a changed picture, which shows that the program is at work; and a poll
// that comes after a long stretch of work is not part of a busy loop at all.
//
// So a poll sleeps only when nothing arrived and nothing was shown since the previous poll, at
// least kSettlePolls polls have passed quietly since the last input or changed picture, the last
// input is at least kSettleMs old, and the program came back from the previous poll within
// kBusyGapMs. Only pointer motion asks for no settling time, just the polls: the program takes a
// new position in with its next read, and a pointer moved without a pause would otherwise keep
// the loop from ever sleeping. Counting polls as well as milliseconds matters when drawing a frame
// is slow (a software renderer can take several milliseconds): the program may need a few more
// polls after the frame before it reacts to the input that caused it.

#include <cstdint>

namespace qv {

class IdleGate {
 public:
  static constexpr std::int64_t kSettleMs = 5;
  static constexpr int kSettlePolls = 32;
  static constexpr std::int64_t kBusyGapMs = 5;

  // What arrived since the previous poll.
  enum class Input { kNone, kMotion, kOther };

  // At the start of a poll: what input arrived, and whether a changed picture was shown, since
  // the previous poll.
  bool MaySleep(std::int64_t now_ms, Input input, bool shown);
  bool MaySleep(std::int64_t now_ms, bool input, bool shown) {
    return MaySleep(now_ms, input ? Input::kOther : Input::kNone, shown);
  }
  // Input that arrived outside the poll's first look (it woke a sleep, or came during a wait).
  void NoteInput(std::int64_t now_ms, Input input = Input::kOther) {
    if (input == Input::kOther) last_input_ms_ = now_ms;
    if (input != Input::kNone) quiet_polls_ = 0;
  }
  // When the poll hands control back to the program.
  void PollEnded(std::int64_t now_ms) { last_poll_end_ms_ = now_ms; }

 private:
  std::int64_t last_input_ms_ = 0;
  std::int64_t last_poll_end_ms_ = INT64_MIN / 2;
  int quiet_polls_ = 0;
};

inline bool IdleGate::MaySleep(std::int64_t now_ms, Input input, bool shown) {
  if (input == Input::kOther) last_input_ms_ = now_ms;
  if (input != Input::kNone || shown) {
    quiet_polls_ = 0;
    return false;
  }
  if (quiet_polls_ < kSettlePolls) ++quiet_polls_;
  bool busy_polling = now_ms - last_poll_end_ms_ < kBusyGapMs;
  return busy_polling && quiet_polls_ >= kSettlePolls && now_ms - last_input_ms_ >= kSettleMs;
}

}  // namespace qv
