// How long a strong "Deep thought" thinks: on a clock that runs, MS milliseconds of it; on the
// headless runner's clock, which stands while the program computes, a fixed count of positions.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "board/layouts.h"
#include "engine/position.h"
#include "engine/search.h"
#include "platform/headless/headless_backend.h"
#include "platform/recording_backend.h"
#include "play/computer.h"

namespace qv {
namespace {

// A headless backend whose clock runs as a real one does: a millisecond passes every
// `calls_per_ms` times the program reads it, while the search computes as well.
class RunningClock : public HeadlessBackend {
 public:
  RunningClock(std::ostream& log, int calls_per_ms)
      : HeadlessBackend(Script{}, log), calls_per_ms_(calls_per_ms) {}
  std::int64_t NowMs() override { return calls_++ / calls_per_ms_; }
  bool ClockRunsWhileComputing() override { return true; }

 private:
  std::int64_t calls_ = 0;
  int calls_per_ms_;
};

engine::SearchResult StrongSearch(Backend& backend, int strong_ms) {
  Platform platform(backend);
  std::string layout = "1";
  StartPosition start;
  PlaceInternalLayout(layout, GameType::kStandard, start);
  return engine::Search(engine::FromBoard(start, GameType::kStandard, false, true),
                        StrongLimits(platform, strong_ms));
}

TEST(StrongLimitsTest, ARunningClockEndsTheSearchNotACountOfPositions) {
  std::ostringstream log;
  // A millisecond every 16 reads of the clock is one every 16,384 positions, more than the
  // positions a millisecond that end the search on a standing clock.
  RunningClock clock(log, 16);
  const int strong_ms = 5;
  const engine::SearchResult result = StrongSearch(clock, strong_ms);
  EXPECT_GT(result.nodes, strong_ms * kStrongNodesPerMs);
  // It stopped on the clock: at the deadline, or before a depth that could not end in time.
  EXPECT_LE(clock.NowMs(), strong_ms + 1);
  EXPECT_GE(clock.NowMs() * 3, strong_ms);
}

TEST(StrongLimitsTest, TheHeadlessClockStandsSoAFixedCountOfPositionsEndsTheSearch) {
  std::ostringstream log, recorded;
  HeadlessBackend headless(Script{}, log);
  RecordingBackend recorder(headless, recorded, "a test");
  for (Backend* backend : {static_cast<Backend*>(&headless), static_cast<Backend*>(&recorder)}) {
    const engine::SearchResult result = StrongSearch(*backend, 5);
    // The count is checked between positions, and the root's moves are counted as well.
    EXPECT_GE(result.nodes, 5 * kStrongNodesPerMs);
    EXPECT_LT(result.nodes, 5 * kStrongNodesPerMs + 200);
    EXPECT_EQ(headless.NowMs(), 0);
  }
}

}  // namespace
}  // namespace qv
