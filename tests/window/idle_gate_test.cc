#include "platform/sdl/idle_gate.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

struct PollStep {
  std::int64_t start_ms;  // when the program calls the poll
  bool input;             // events arrived since the previous poll
  bool shown;             // a changed picture was shown since the previous poll
  bool may_sleep;
};

void RunPolls(IdleGate& gate, std::initializer_list<PollStep> steps) {
  for (const PollStep& s : steps) {
    EXPECT_EQ(gate.MaySleep(s.start_ms, s.input, s.shown), s.may_sleep) << "poll at " << s.start_ms;
    gate.PollEnded(s.start_ms);
  }
}

TEST(IdleGate, ABusyPollingProgramSleepsOnlyOnceInputHadTimeToBeTakenIn) {
  IdleGate gate;
  RunPolls(gate, {
                     {1000, true, false, false},   // a click arrives
                     {1000, false, false, false},  // the program reads right presses,
                     {1001, false, false, false},  // then left presses, and acts on them
                     {1002, false, true, false},   // it drew
                     {1004, false, false, false},
                     {1005, false, false, true},  // nothing more: now the loop may sleep
                     {1300, true, false, false},  // the pointer moved
                     {1303, false, false, false},
                     {1305, false, false, true},
                 });
}

TEST(IdleGate, AChangedPictureKeepsOnlyTheNextPollAwake) {
  IdleGate gate;
  RunPolls(gate, {
                     {0, true, false, false},
                     {10, false, false, false},
                     {11, false, false, true},
                     {1000, false, true, false},  // the clock was redrawn: no input to take in
                     {1001, false, false, true},
                 });
}

TEST(IdleGate, APollAfterALongStretchOfWorkIsNotPartOfABusyLoop) {
  IdleGate gate;
  RunPolls(gate, {
                     {0, false, false, false},   // the first poll of the run
                     {40, false, false, false},  // the program worked 40 ms between polls
                     {80, false, false, false},
                     {81, false, false, true},  // and now polls in a tight loop
                 });
}

}  // namespace
}  // namespace qv
