#include "platform/window/idle_gate.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

constexpr int kSettle = IdleGate::kSettlePolls;

// One poll at `ms`: whether it may sleep.
bool Poll(IdleGate& gate, std::int64_t ms, bool input = false, bool shown = false) {
  bool may_sleep = gate.MaySleep(ms, input, shown);
  gate.PollEnded(ms);
  return may_sleep;
}

// Quiet polls at `ms` until the first that may sleep: how many it took (1000 for never).
int QuietPollsUntilSleep(IdleGate& gate, std::int64_t ms) {
  for (int n = 1; n <= 1000; ++n) {
    if (Poll(gate, ms)) return n;
  }
  return 1000;
}

TEST(IdleGate, ABusyPollingProgramSleepsOnlyOnceInputHadTimeToBeTakenIn) {
  IdleGate gate;
  EXPECT_FALSE(Poll(gate, 1000, true));         // a click arrives
  EXPECT_FALSE(Poll(gate, 1002, false, true));  // the program acted on it and drew
  EXPECT_EQ(QuietPollsUntilSleep(gate, 1005), kSettle);
  EXPECT_FALSE(Poll(gate, 1300, true));  // another click
  // Polls come quickly, but the input is younger than the settling time until 1305.
  EXPECT_EQ(QuietPollsUntilSleep(gate, 1301), 1000);
  EXPECT_TRUE(Poll(gate, 1305));
}

TEST(IdleGate, PointerMotionNeedsTheSettlingPollsOnly) {
  IdleGate gate;
  EXPECT_FALSE(gate.MaySleep(1000, IdleGate::Input::kOther, false));  // a click
  gate.PollEnded(1000);
  EXPECT_EQ(QuietPollsUntilSleep(gate, 1010), kSettle);
  // The pointer moves on without a pause: between two of its movements the loop sleeps once the
  // program had its polls, however young the movement is.
  for (std::int64_t ms = 1020; ms < 1100; ms += 10) {
    EXPECT_FALSE(gate.MaySleep(ms, IdleGate::Input::kMotion, false));
    gate.PollEnded(ms);
    EXPECT_EQ(QuietPollsUntilSleep(gate, ms + 1), kSettle);
  }
}

TEST(IdleGate, ASlowFrameAfterInputDoesNotSendTheNextPollsToSleep) {
  IdleGate gate;
  // The pointer moved; the next poll shows the pointer, and drawing it took 20 ms. Though the
  // input is old by then, the program has not yet had the polls it needs to react to it.
  EXPECT_FALSE(Poll(gate, 100, true));
  EXPECT_FALSE(Poll(gate, 101, false, true));
  EXPECT_FALSE(Poll(gate, 121));
  EXPECT_EQ(QuietPollsUntilSleep(gate, 122), kSettle - 1);
}

TEST(IdleGate, AChangedPictureKeepsTheNextPollsAwake) {
  IdleGate gate;
  EXPECT_FALSE(Poll(gate, 0, true));
  EXPECT_EQ(QuietPollsUntilSleep(gate, 10), kSettle);
  EXPECT_FALSE(Poll(gate, 1000, false, true));  // the clock was redrawn: no input to take in
  EXPECT_EQ(QuietPollsUntilSleep(gate, 1001), kSettle);
}

TEST(IdleGate, APollAfterALongStretchOfWorkIsNotPartOfABusyLoop) {
  IdleGate gate;
  EXPECT_EQ(QuietPollsUntilSleep(gate, 10), kSettle);
  // The program worked 40 ms between polls: those polls never sleep.
  EXPECT_FALSE(Poll(gate, 40));
  EXPECT_FALSE(Poll(gate, 80));
  EXPECT_TRUE(Poll(gate, 81));  // and now it polls in a tight loop again
}

}  // namespace
}  // namespace qv
