#pragma once
// The window's pointer events turned into the mouse the program samples: position, held buttons
// and press counts. Plain logic, apart from SDL, so that the timing rules can be tested alone.
//
// The program reads the pointer, maps it to a cell, and then looks at the held buttons, all in
// separate polls. A tap of a touchpad or a touch screen brings the move to the new place and the
// press in one batch of events; taken in together, they could land between the mapping and the
// look at the buttons, and the press would act on the cell the pointer had just left. So a press
// that comes with a jump of the pointer is handed over only once the program has read the new
// position twice (whichever of its reads does the mapping, it has then seen the new place), and
// everything that came after the press waits behind it. A loop that never reads the position
// gets the press after a few polls all the same.
//
// A program that puts its pointer somewhere itself (the help window centres it after every step)
// must not move the system pointer: that would drag the user's pointer back into the window and
// hold it there. From then until the program shows its pointer again, movements inside the window
// count relative to where the program put it; then it is where the system pointer is. But a
// pointer put somewhere while it is shown (the arrow keys walk it over the board) and not moved
// since stays where it was put, until the system pointer moves.

#include <cstdint>
#include <deque>
#include <optional>

#include "platform/backend.h"
#include "platform/window/view_geometry.h"

namespace qv {

class PointerInput {
 public:
  // The shortest time a button is reported down: about the shortest click of a hand. A quick tap
  // can bring its release in the same batch as its press, and the program tells moves by the
  // held state.
  static constexpr std::int64_t kShortestClickMs = 60;
  // A press held back for a program that does not read the position goes through after this many
  // polls: a program loop reads the position within far fewer when it reads it at all.
  static constexpr int kMostHeldPolls = 50;

  PointerState& state() { return state_; }

  // The system pointer moved to `at` in the window.
  void Moved(ScreenPoint at, std::int64_t now_ms);
  // A button went down or up with the system pointer at `at`.
  void Button(bool left, bool down, ScreenPoint at, std::int64_t now_ms);
  // The middle button is both buttons together, for mice and touchpads where pressing two at
  // once is awkward. A button that is also held on its own stays down until both let it go.
  void MiddleButton(bool down, ScreenPoint at, std::int64_t now_ms);
  // The system pointer left the window; a movement after it comes back starts afresh.
  void LeftWindow() { last_seen_.reset(); }

  // The program read the position.
  void PositionRead(std::int64_t now_ms);
  // A poll has taken in its events.
  void Polled(std::int64_t now_ms);
  // The program put its pointer at (x, y): movements count relative to it from here on.
  void Placed(int x, int y);
  // The program shows its pointer; `system_at` is where the system pointer is, if in the window.
  void Shown(std::optional<ScreenPoint> system_at);
  // The program presented a picture with its pointer hidden.
  void Hidden() { shown_ = false; }
  // The program's screen changed size: the position stays on it.
  void Confine(int width, int height);

  // Input that the program has not been given yet: a poll must not sleep on it.
  bool holding_back() const { return !pending_.empty(); }
  // When a release held back for a quick tap takes effect (INT64_MAX: none).
  std::int64_t ReleaseDueMs() const;

 private:
  struct Event {
    bool is_button = false;
    bool left = false;
    bool down = false;
    ScreenPoint at;
  };
  struct ButtonTrack {
    std::int64_t down_ms = 0;
    std::int64_t release_ms = -1;  // a held-back release, -1: none
  };

  void Take(const Event& event, std::int64_t now_ms);
  void Drain(std::int64_t now_ms);
  void MoveTo(ScreenPoint at);
  void SetPosition(int x, int y);
  void ApplyButton(const Event& event, std::int64_t now_ms);
  void ApplyDueReleases(std::int64_t now_ms);

  PointerState state_;
  int width_ = 640;
  int height_ = 480;
  // Reads of the position since it last changed; a program that never moved has seen it.
  int reads_since_change_ = 2;
  bool relative_ = false;
  bool shown_ = false;  // as the last picture presented it
  bool placed_while_shown_ = false;
  bool moved_since_placed_ = false;
  std::optional<ScreenPoint> last_seen_;  // the system pointer at the last event, if in the window
  std::deque<Event> pending_;             // a held-back press first, then what came after it
  int held_polls_ = 0;
  ButtonTrack left_track_;
  ButtonTrack right_track_;
  bool left_held_ = false;  // the buttons as the hand holds them
  bool right_held_ = false;
  bool middle_held_ = false;
};

}  // namespace qv
