#include "platform/window/pointer_input.h"

#include <algorithm>

namespace qv {

void PointerInput::Moved(ScreenPoint at, std::int64_t now_ms) {
  Take({.is_button = false, .at = at}, now_ms);
}

void PointerInput::Button(bool left, bool down, ScreenPoint at, std::int64_t now_ms) {
  (left ? left_held_ : right_held_) = down;
  // Held by the middle button too, the button stays down until that lets it go as well.
  if (!middle_held_) Take({.is_button = true, .left = left, .down = down, .at = at}, now_ms);
}

void PointerInput::MiddleButton(bool down, ScreenPoint at, std::int64_t now_ms) {
  middle_held_ = down;
  // The left first, as a hand pressing both is never quite at once either.
  if (!left_held_) Take({.is_button = true, .left = true, .down = down, .at = at}, now_ms);
  if (!right_held_) Take({.is_button = true, .left = false, .down = down, .at = at}, now_ms);
}

void PointerInput::Take(const Event& event, std::int64_t now_ms) {
  pending_.push_back(event);
  Drain(now_ms);
}

void PointerInput::Drain(std::int64_t now_ms) {
  while (!pending_.empty()) {
    const Event event = pending_.front();
    if (event.is_button && event.down && !relative_ && !event.at.inside) {
      // A press in the letterbox is not on the game. A release always counts, wherever it is,
      // or a button dragged off the picture would stay down.
      pending_.pop_front();
      continue;
    }
    MoveTo(event.at);
    if (event.is_button) {
      if (event.down && reads_since_change_ < 2 && held_polls_ < kMostHeldPolls) return;
      ApplyButton(event, now_ms);
      held_polls_ = 0;
    }
    pending_.pop_front();
  }
}

void PointerInput::MoveTo(ScreenPoint at) {
  if (!relative_) {
    SetPosition(at.x, at.y);
  } else if (last_seen_) {
    if (at.x != last_seen_->x || at.y != last_seen_->y) moved_since_placed_ = true;
    SetPosition(state_.x + at.x - last_seen_->x, state_.y + at.y - last_seen_->y);
  } else {
    moved_since_placed_ = true;  // back in the window, elsewhere
  }
  last_seen_ = at;
}

void PointerInput::SetPosition(int x, int y) {
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  if (x == state_.x && y == state_.y) return;
  state_.x = x;
  state_.y = y;
  reads_since_change_ = 0;
}

void PointerInput::ApplyButton(const Event& event, std::int64_t now_ms) {
  ButtonTrack& track = event.left ? left_track_ : right_track_;
  bool& held = event.left ? state_.left_down : state_.right_down;
  if (event.down) {
    // Every button-down event is one press, even when its release came in the same batch.
    held = true;
    track.down_ms = now_ms;
    track.release_ms = -1;
    ++(event.left ? state_.left_presses : state_.right_presses);
  } else if (held && now_ms - track.down_ms < kShortestClickMs) {
    track.release_ms = track.down_ms + kShortestClickMs;
  } else {
    held = false;
    track.release_ms = -1;
  }
}

void PointerInput::ApplyDueReleases(std::int64_t now_ms) {
  for (auto [track, held] :
       {std::pair{&left_track_, &state_.left_down}, std::pair{&right_track_, &state_.right_down}}) {
    if (track->release_ms >= 0 && now_ms >= track->release_ms) {
      *held = false;
      track->release_ms = -1;
    }
  }
}

std::int64_t PointerInput::ReleaseDueMs() const {
  std::int64_t due = INT64_MAX;
  for (const ButtonTrack* t : {&left_track_, &right_track_}) {
    if (t->release_ms >= 0) due = std::min(due, t->release_ms);
  }
  return due;
}

void PointerInput::PositionRead(std::int64_t now_ms) {
  if (reads_since_change_ < 2) ++reads_since_change_;
  Drain(now_ms);
}

void PointerInput::Polled(std::int64_t now_ms) {
  ApplyDueReleases(now_ms);
  if (!pending_.empty()) ++held_polls_;
  Drain(now_ms);
}

void PointerInput::Placed(int x, int y) {
  SetPosition(x, y);
  reads_since_change_ = 2;  // the program knows where it put it
  relative_ = true;
  placed_while_shown_ = shown_;
  moved_since_placed_ = false;
}

void PointerInput::Shown(std::optional<ScreenPoint> system_at) {
  shown_ = true;
  if (!relative_) return;
  relative_ = false;
  // Put while shown and left alone by the mouse, it stays: the arrow keys put it there.
  if (placed_while_shown_ && !moved_since_placed_) return;
  if (system_at) MoveTo(*system_at);
}

void PointerInput::Confine(int width, int height) {
  width_ = width;
  height_ = height;
  SetPosition(state_.x, state_.y);
}

}  // namespace qv
