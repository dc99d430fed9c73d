#pragma once
// The virtual-time backend: input comes from a script, time passes only when the program
// samples input (1 ms a sample) or waits, and the script's shots and dumps record the output.

#include <cstdint>
#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/headless/script.h"

namespace qv {

class HeadlessBackend : public Backend {
 public:
  // Events are logged to `log`, each line led by its virtual time.
  HeadlessBackend(Script script, std::ostream& log);

  bool DisplayOffers(int mode) override;
  bool MousePresent() override { return script_.mouse; }
  std::string CommandLine() override { return script_.args; }
  std::int64_t NowMs() override { return now_; }
  bool ClockRunsWhileComputing() override { return false; }
  double SecondsSinceMidnight() override;
  void Poll(std::int64_t deadline_ms) override;
  void WaitUntil(std::int64_t deadline_ms) override;
  bool QuitRequested() override;
  PointerState& Pointer() override { return pointer_; }
  void WarpPointer(int x, int y) override;
  int PeekKey() override { return keys_.empty() ? kNoKey : keys_.front(); }
  int TakeKey() override;
  void Present(const Frame& frame) override;
  void Beep() override;
  void TextLine(const std::string& line) override;
  void NotePeerAwaited(bool awaited) override { peer_awaited_ = awaited; }

  // Finds the pixel of a named place (a button of the bar, the centre of a cell) in the screen
  // mode of the moment: the program knows where it draws them.
  using PlaceFinder = std::function<std::pair<int, int>(ScriptPlace place, int a, int b)>;
  void SetPlaceFinder(PlaceFinder finder) { place_finder_ = std::move(finder); }

  // Writes a log line at the current virtual time.
  void Log(const std::string& what);
  // Set when a shot or dump could not be written; the runner reports it.
  const std::string& output_error() const { return output_error_; }
  bool ScriptRanOut() const {
    return held_since_ < 0 && next_ >= script_.events.size() && now_ >= script_.end_time;
  }

 private:
  void RunDueEvents();
  // With a waitable (a remote game), virtual time runs no faster than real time: the other side
  // of the game, another program, lives in real time. Sleeps on the waitable meanwhile.
  void Pace();
  // The script's events from `next_` on come `ms` later.
  void Delay(std::int64_t ms);
  void Run(const ScriptEvent& e);
  std::vector<std::uint8_t> PixelsWithPointer() const;
  void WriteDump(const std::string& file);

  Script script_;
  std::ostream& log_;
  std::int64_t now_ = 0;
  size_t next_ = 0;
  PointerState pointer_;
  std::deque<int> keys_;
  // The last picture presented, copied, so that a shot shows exactly what the screen showed.
  int width_ = 640;
  int height_ = 480;
  std::vector<std::uint8_t> pixels_;
  PointerImage pointer_image_;
  int text_rows_ = 0;
  std::vector<std::uint8_t> text_chars_;
  std::vector<std::uint8_t> text_colors_;
  std::string output_error_;
  PlaceFinder place_finder_;
  bool peer_awaited_ = false;
  // An `await` holds the script from this virtual time on, -1 when none does; it gives up at the
  // real time `await_gives_up_ms_`.
  std::int64_t held_since_ = -1;
  std::int64_t await_gives_up_ms_ = 0;
  bool pacing_ = false;
  std::int64_t pace_virtual_base_ = 0;
  std::int64_t pace_real_base_ = 0;
};

}  // namespace qv
