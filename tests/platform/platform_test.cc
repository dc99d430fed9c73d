// The mouse layer, the clock event and pauses, driven through the virtual-time backend.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"

namespace qv {
namespace {

// Each test runs against its own script, backend and platform. Members are destroyed in reverse
// order of declaration, so the platform goes before the backend it was built on, and the backend
// before the log stream it was given.
class PlatformTest : public ::testing::Test {
 protected:
  // The ASSERT macros return only from this helper, not from the calling test. After a parse error
  // backend_ and platform_ are therefore still null when the test goes on.
  void Start(const std::string& script_text) {
    Script script;
    std::string error;
    ASSERT_TRUE(ParseScript(script_text, script, error)) << error;
    backend_ = std::make_unique<HeadlessBackend>(std::move(script), log_);
    platform_ = std::make_unique<Platform>(*backend_);
    platform_->SetGraphicsMode(12);
    ASSERT_EQ(platform_->MouseReset(), 2);
  }
  // One pass of a menu's wait: both counters read, either ends it.
  bool ClickSeen() {
    // Reading a counter also clears it, so both go into locals first. With the two calls joined
    // directly by ||, a right press would skip the left read and leave a left press to end the
    // next wait.
    int right = platform_->RightPresses();
    int left = platform_->LeftPresses();
    return right != 0 || left != 0;
  }
  // The empty loop body still makes progress because the counter reads themselves move virtual
  // time on, by 2 ms for a pass.
  std::int64_t WaitForClick() {
    while (!ClickSeen()) {
    }
    return backend_->NowMs();
  }
  std::ostringstream log_;
  std::unique_ptr<HeadlessBackend> backend_;
  std::unique_ptr<Platform> platform_;
};

TEST_F(PlatformTest, TwoQuickClicksDuringLongWorkEndOneWait) {
  Start("wait 10\nclick 100 100\nclick 100 100\nwait 3000\nclick 200 200\nwait 1000\n");
  platform_->Pause(1);  // busy elsewhere while both clicks arrive
  EXPECT_EQ(backend_->NowMs(), 1000);
  EXPECT_EQ(WaitForClick(), 1002);  // the pending presses end the next wait at once
  // A click takes 70 ms with its press 20 ms in, so the third press falls at 10 + 2 * 70 + 3000 +
  // 20 = 3170.
  EXPECT_GE(WaitForClick(), 3170);  // only the third click ends the second wait
}

TEST_F(PlatformTest, RightClickEndsAWaitLikeALeftClick) {
  Start("wait 50\nclick 10 10 right\nwait 100\n");
  std::int64_t seen = WaitForClick();
  EXPECT_GE(seen, 70);  // the press comes 20 ms after the move
  EXPECT_LE(seen, 72);  // within the one pass that read both counters
}

TEST_F(PlatformTest, HiddenPointerNeedsAsManyShows) {
  Start("wait 10\n");
  platform_->ShowPointer();
  EXPECT_EQ(platform_->pointer_visibility(), 0);
  platform_->HidePointer();
  platform_->HidePointer();
  platform_->ShowPointer();
  EXPECT_LT(platform_->pointer_visibility(), 0);
  platform_->ShowPointer();
  EXPECT_EQ(platform_->pointer_visibility(), 0);
  // A show on a visible pointer is not saved up: the count stays at 0, so the single hide that
  // follows is enough to hide it again.
  platform_->ShowPointer();
  EXPECT_EQ(platform_->pointer_visibility(), 0);
  platform_->HidePointer();
  EXPECT_LT(platform_->pointer_visibility(), 0);
}

TEST_F(PlatformTest, PointerIsConfinedToItsRange) {
  // Both scripted moves lie outside the range set below, on opposite sides: (0, 479) becomes (10,
  // 470) and (700, -5) becomes (630, 10).
  Start("move 0 479\nwait 10\nmove 700 -5\nwait 3000\n");
  platform_->SetPointerRange(10, 10, 630, 470);
  auto p = platform_->PointerPosition();
  EXPECT_EQ(p.x, 10);
  EXPECT_EQ(p.y, 470);
  // The second move is due at 10 ms, so time has to pass before it can show.
  platform_->Pause(1);
  p = platform_->PointerPosition();
  EXPECT_EQ(p.x, 630);
  EXPECT_EQ(p.y, 10);
  platform_->SetPointerPosition(320, 240);
  p = platform_->PointerPosition();
  EXPECT_EQ(p.x, 320);
  EXPECT_EQ(p.y, 240);
}

// A held state is -1 while the button is down and 0 once it is up. The press counters keep the
// press after the release at 100 ms, until they are read.
TEST_F(PlatformTest, HeldStatesDoNotTouchTheCounters) {
  Start("press both\nwait 100\nrelease left\nwait 3000\n");
  EXPECT_EQ(platform_->LeftHeld(), -1);
  EXPECT_EQ(platform_->RightHeld(), -1);
  platform_->Pause(1);
  EXPECT_EQ(platform_->LeftHeld(), 0);
  EXPECT_EQ(platform_->RightHeld(), -1);
  EXPECT_EQ(platform_->LeftPresses(), 1);
  EXPECT_EQ(platform_->RightPresses(), 1);
  EXPECT_EQ(platform_->LeftPresses(), 0);
}

TEST_F(PlatformTest, ShortShapeTextLeavesTheShape) {
  Start("wait 10\n");
  std::string shape(64, '\0');
  shape[0] = 0x12;
  platform_->SetPointerShape(shape, 8, 8);
  const PointerImage before = platform_->pointer_image();
  EXPECT_EQ(before.screen_mask[0], 0x12);
  EXPECT_EQ(before.hot_x, 8);
  // 63 characters is one short of the 64 accepted above. A short text is refused as a whole, so
  // the hot spot stays at 8, 8 along with the masks.
  for (const std::string& short_text : {std::string("short"), std::string(63, 'x')}) {
    platform_->SetPointerShape(short_text, 2, 2);
    const PointerImage after = platform_->pointer_image();
    EXPECT_EQ(after.screen_mask, before.screen_mask) << short_text.size();
    EXPECT_EQ(after.cursor_mask, before.cursor_mask) << short_text.size();
    EXPECT_EQ(after.hot_x, 8) << short_text.size();
    EXPECT_EQ(after.hot_y, 8) << short_text.size();
  }
}

struct TickFixture : PlatformTest {
  std::vector<std::int64_t> ticks;
  void Register() {
    platform_->RegisterTickHandler([this] { ticks.push_back(backend_->NowMs()); });
  }
  // The script must last beyond the given time, since stepping past its end throws ProgramStop. A
  // handler may call this too, which nests one run of steps inside another.
  void RunUntil(std::int64_t ms) {
    while (backend_->NowMs() < ms) platform_->Step();
  }
};

TEST_F(TickFixture, EnabledTicksRunAtWholeSecondsBetweenSteps) {
  Start("wait 5000\n");
  Register();
  platform_->EnableTicks();
  RunUntil(3500);
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{1000, 2000, 3000}));
}

TEST_F(TickFixture, DisabledTicksAreLostAndHeldOnesKept) {
  Start("wait 9000\n");
  Register();
  platform_->DisableTicks();
  RunUntil(1500);
  platform_->EnableTicks();
  EXPECT_TRUE(ticks.empty());  // the tick at 1000 was lost
  platform_->HoldTicks();
  RunUntil(3500);  // ticks at 2000 and 3000 fall due: one is kept
  EXPECT_TRUE(ticks.empty());
  platform_->EnableTicks();
  // The kept tick runs inside EnableTicks, so it is recorded at 3500 and not at the second it fell
  // due. The schedule does not shift with it: the next one comes at 4000.
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{3500}));
  RunUntil(4100);
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{3500, 4000}));
}

TEST_F(TickFixture, TickDuringTheHandlerWaitsForItsEnd) {
  Start("wait 9000\n");
  platform_->RegisterTickHandler([this] {
    // Recording the time before the slow part gives the start of each run, and makes the size 1
    // during the first run only.
    ticks.push_back(backend_->NowMs());
    if (ticks.size() == 1) RunUntil(2300);  // a slow handler across the next whole second
  });
  platform_->EnableTicks();
  RunUntil(2400);
  // The tick due at 2000 arrives while the first handler is still running, up to 2300. It runs on
  // the next step after the handler returns, at 2301.
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{1000, 2301}));
}

TEST_F(TickFixture, PauseEndsAtTheNextEnabledTick) {
  Start("wait 9000\n");
  Register();
  RunUntil(300);
  platform_->EnableTicks();
  platform_->Pause(2);
  // Without the tick at 1000 the pause would last until 300 + 2000 = 2300.
  EXPECT_EQ(backend_->NowMs(), 1000);
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{1000}));
}

TEST_F(TickFixture, PauseWithHeldTicksLastsFullLength) {
  Start("wait 9000\n");
  Register();
  RunUntil(300);
  platform_->HoldTicks();
  platform_->Pause(2);
  EXPECT_EQ(backend_->NowMs(), 2300);
  EXPECT_TRUE(ticks.empty());
  platform_->EnableTicks();
  // The seconds at 1000 and 2000 both passed during the pause, but holding keeps a single tick,
  // which runs as soon as ticks are enabled.
  EXPECT_EQ(ticks.size(), 1u);
}

TEST_F(TickFixture, KeyEndsAPauseAndStaysWaiting) {
  Start("wait 700\nkey a\nwait 5000\n");
  platform_->Pause(3);
  EXPECT_EQ(backend_->NowMs(), 700);
  EXPECT_EQ(platform_->ReadKey(), "a");
  EXPECT_EQ(platform_->ReadKey(), "");
}

TEST_F(TickFixture, OnlyAKeyTypedDuringAPauseEndsIt) {
  Start("wait 100\nkey a\nwait 1000\nkey b\nwait 5000\n");
  RunUntil(200);
  platform_->Pause(2);  // "a" waited from before: only "b" ends it
  EXPECT_EQ(backend_->NowMs(), 1100);
  platform_->Pause(2);  // "b" ended a pause already
  // Nothing is typed after 1100, so this pause runs its full 2000 ms.
  EXPECT_EQ(backend_->NowMs(), 3100);
  // A pause discards the keys that were waiting before it. "a" went with the first pause and "b",
  // which had ended that one, with the second.
  EXPECT_EQ(platform_->ReadKey(), "");
}

TEST_F(TickFixture, TheKeyThatEndedAPauseIsDroppedOnlyWhileItWaitsFirst) {
  Start("wait 700\nkey Right\nkey b\nwait 1000\nkey Up\nwait 5000\n");
  platform_->Pause(3);
  // WaitingKey only looks at the first key and leaves it in place, so it can be checked
  // repeatedly. "Right" and "b" both arrive at 700, and "Right" is the one that ended the pause.
  EXPECT_EQ(platform_->WaitingKey(), kKeyRight);
  platform_->DropKeyThatEndedPause();
  EXPECT_EQ(platform_->WaitingKey(), 'b');
  platform_->DropKeyThatEndedPause();  // "b" ended nothing
  EXPECT_EQ(platform_->WaitingKey(), 'b');
  platform_->TakeWaitingKey();
  platform_->Pause(3);
  EXPECT_EQ(backend_->NowMs(), 1700);
  // Read as text, a key that types none is a NUL and its code's low byte, as INKEY$ gave it.
  EXPECT_EQ(platform_->ReadKey(), std::string({'\0', static_cast<char>(kKeyUp & 0xFF)}));
  platform_->DropKeyThatEndedPause();  // read already: nothing to drop
  EXPECT_EQ(platform_->ReadKeyCode(), kNoKey);
}

TEST_F(PlatformTest, KeyboardBufferHoldsFifteenKeysAndBeepsAtTheSixteenth) {
  Start("wait 10\ntype abcdefghijklmnopq\nwait 1000\n");
  while (backend_->NowMs() < 500) platform_->Step();
  // Keys come 20 ms apart from 10 ms on, so the sixteenth falls at 10 + 15 * 20 = 310. A full
  // buffer refuses the new key and keeps the older ones.
  EXPECT_EQ(log_.str(), "310 beep\n330 beep\n");  // "p" and "q"
  std::string read;
  for (std::string key = platform_->ReadKey(); !key.empty(); key = platform_->ReadKey()) {
    read += key;
  }
  EXPECT_EQ(read, "abcdefghijklmno");
}

TEST_F(PlatformTest, FlushKeysDropsWhatWasTyped) {
  Start("wait 10\ntype ab\nwait 100\nkey c\nwait 100\n");
  while (backend_->NowMs() < 100) platform_->Step();
  // By 100 ms both "a" and "b" have been typed, while "c" is still to come, so the flush must not
  // affect it.
  platform_->FlushKeys();
  EXPECT_EQ(platform_->ReadKey(), "");
  while (backend_->NowMs() < 200) platform_->Step();
  EXPECT_EQ(platform_->ReadKey(), "c");
}

TEST_F(PlatformTest, ScriptRunningOutStopsTheProgram) {
  Start("wait 20\n");
  try {
    // The exception is the only way out of this loop.
    for (;;) platform_->Step();
  } catch (const ProgramStop& stop) {
    EXPECT_EQ(stop.reason, ProgramStop::kCloseRequested);
  }
  EXPECT_EQ(backend_->NowMs(), 20);
}

TEST_F(PlatformTest, TimeOfDayFollowsVirtualTime) {
  Start("time 23:59:58\nwait 5000\n");
  EXPECT_EQ(platform_->TimeOfDay(), "23:59:58");
  platform_->Pause(3);
  // Three seconds after 23:59:58 the clock has wrapped past midnight.
  EXPECT_EQ(platform_->TimeOfDay(), "00:00:01");
}

TEST_F(PlatformTest, RandomSequenceRepeatsForASeed) {
  Start("wait 1\n");
  platform_->Randomize(1234.5);
  std::vector<double> first;
  for (int i = 0; i < 100; ++i) first.push_back(platform_->RandomNumber());
  platform_->Randomize(1234.5);
  for (double v : first) {
    double again = platform_->RandomNumber();
    // Exact comparison is right here: the same seed must give the same doubles bit for bit, not
    // merely close ones.
    EXPECT_EQ(again, v);
    EXPECT_GE(v, 0.0);
    EXPECT_LT(v, 1.0);
  }
}

TEST_F(PlatformTest, UnavailableModeRaisesIllegalFunctionCall) {
  Start("display 9\nwait 1\n");
  std::vector<int> codes;
  // Start has already asked for mode 12 before this handler is set, so that call adds nothing to
  // the codes. The two fives come from the second request for mode 12 and from row 70.
  platform_->errors().SetHandler([&](int code) { codes.push_back(code); });
  platform_->SetGraphicsMode(12);
  platform_->SetGraphicsMode(9);
  platform_->LocateText(70, 1);
  EXPECT_EQ(codes, (std::vector<int>{5, 5}));
  // Mode 9 is accepted between the two errors, and its 350 rows show that a refused call does not
  // stop later ones from working.
  EXPECT_EQ(platform_->framebuffer().height(), 350);
}

}  // namespace
}  // namespace qv
