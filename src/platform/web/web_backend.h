#pragma once
// The browser: the frames drawn into the page's canvas, the mouse, touch and keyboard read from
// its events, the beep through Web Audio. The program's loops block as they do everywhere; the
// build's Asyncify lets a poll hand control back to the browser (every kYieldEveryMs while the
// program works, for as long as nothing happens while it only waits), so the tab never freezes
// and an idle menu costs next to nothing. This directory is the only place that talks to the page.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/web/canvas_picture.h"
#include "platform/window/idle_gate.h"
#include "platform/window/pointer_input.h"

namespace qv {

class WebBackend : public Backend {
 public:
  // The longest the program runs without letting the browser in: its events, its painting.
  static constexpr std::int64_t kYieldEveryMs = 15;

  WebBackend();

  bool DisplayOffers(int mode) override;
  bool MousePresent() override { return true; }
  std::string CommandLine() override;

  std::int64_t NowMs() override;
  double SecondsSinceMidnight() override;

  void Poll(std::int64_t deadline_ms) override;
  void WaitUntil(std::int64_t deadline_ms) override;
  bool QuitRequested() override { return false; }

  PointerState& Pointer() override { return input_.state(); }
  void PointerPositionRead() override { input_.PositionRead(NowMs()); }
  // The program's pointer moves; the user's stays where it is.
  void WarpPointer(int x, int y) override { input_.Placed(x, y); }
  int PeekKey() override { return keys_.empty() ? kNoKey : keys_.front(); }
  int TakeKey() override;

  void Present(const Frame& frame) override;
  void Beep() override;
  void NotePeerAwaited(bool awaited) override;
  void NoteGameCode(const std::string& code) override;

  // The program has ended: the page shows its last picture and offers to start again.
  void ProgramEnded();

 private:
  // Takes in the page's events; returns how many there were.
  int TakeEvents();
  // Services the connection to a broker, if any: the page has queued what came of it.
  void ServiceBroker();
  // `deadline_ms`, or the broker connection's deadline when that comes first.
  std::int64_t WithBrokerDeadline(std::int64_t deadline_ms) const;
  // Shows the latest picture, then lets the browser run for up to `ms` (0: only what is waiting),
  // coming back early when an event arrives. `idle`: the program has nothing to do but wait for
  // input (the page tells its tests so).
  void Yield(std::int64_t ms, bool idle = false);

  std::int64_t start_ms_ = 0;
  std::int64_t last_yield_ms_ = 0;
  PointerInput input_;
  IdleGate idle_;
  bool shown_since_poll_ = false;
  bool pointer_over_ = false;
  std::optional<ScreenPoint> system_at_;  // the user's pointer, while it is over the canvas
  std::deque<int> keys_;
  CanvasPicture picture_;
  std::vector<std::uint8_t> rgba_;
  std::vector<int> events_;
};

}  // namespace qv
