#include "platform/window/pointer_input.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

constexpr ScreenPoint kA{100, 100, true};
constexpr ScreenPoint kB{300, 200, true};
constexpr ScreenPoint kC{400, 50, true};

struct Seen {
  int x, y;
  bool left_down;
  int left_presses;
  bool operator==(const Seen&) const = default;
};

Seen Look(PointerInput& input) {
  const PointerState& s = input.state();
  return {s.x, s.y, s.left_down, s.left_presses};
}

// The pointer has rested on A long enough for the program to have read it there.
PointerInput RestingOnA() {
  PointerInput input;
  input.Moved(kA, 0);
  input.PositionRead(1);
  input.PositionRead(2);
  return input;
}

TEST(PointerInput, APressWhereThePointerRestsCountsAtOnce) {
  PointerInput input = RestingOnA();
  input.Button(true, true, kA, 10);
  EXPECT_EQ(Look(input), (Seen{100, 100, true, 1}));
  input.Button(true, false, kA, 100);
  EXPECT_EQ(Look(input), (Seen{100, 100, false, 1}));
}

TEST(PointerInput, ATapOnANewPlaceWaitsUntilTheProgramHasReadItTwice) {
  PointerInput input = RestingOnA();
  // Motion, press and release in one batch.
  input.Moved(kB, 10);
  input.Button(true, true, kB, 10);
  input.Button(true, false, kB, 10);
  input.Moved(kC, 10);  // and the pointer moved on before the program looked
  EXPECT_TRUE(input.holding_back());
  EXPECT_EQ(Look(input), (Seen{300, 200, false, 0}));
  input.Polled(11);
  input.PositionRead(11);
  EXPECT_EQ(Look(input), (Seen{300, 200, false, 0}));
  input.PositionRead(12);
  // Handed over, the tap stays down as long as a click of a hand; what came after it follows.
  EXPECT_FALSE(input.holding_back());
  EXPECT_EQ(Look(input), (Seen{400, 50, true, 1}));
  input.Polled(12 + PointerInput::kShortestClickMs - 1);
  EXPECT_TRUE(input.state().left_down);
  EXPECT_EQ(input.ReleaseDueMs(), 12 + PointerInput::kShortestClickMs);
  input.Polled(12 + PointerInput::kShortestClickMs);
  EXPECT_FALSE(input.state().left_down);
}

TEST(PointerInput, AProgramThatNeverReadsThePositionGetsThePressAfterAFewPolls) {
  PointerInput input = RestingOnA();
  input.Moved(kB, 10);
  input.Button(false, true, kB, 10);
  for (int i = 1; i < PointerInput::kMostHeldPolls; ++i) input.Polled(10);
  EXPECT_EQ(input.state().right_presses, 0);
  input.Polled(10);
  EXPECT_EQ(input.state().right_presses, 1);
  EXPECT_TRUE(input.state().right_down);
}

TEST(PointerInput, APressOnTheLetterboxIsNoPressButAReleaseThereCounts) {
  PointerInput input = RestingOnA();
  input.Button(true, true, {0, 100, false}, 10);
  EXPECT_EQ(Look(input), (Seen{100, 100, false, 0}));
  input.Button(true, true, kA, 20);
  input.Button(true, false, {0, 100, false}, 200);
  EXPECT_EQ(Look(input), (Seen{0, 100, false, 1}));
}

TEST(PointerInput, APlacedPointerMovesByTheSystemPointersMovementsUntilShown) {
  PointerInput input = RestingOnA();
  input.Placed(320, 240);
  EXPECT_EQ(Look(input), (Seen{320, 240, false, 0}));
  input.Moved({100, 110, true}, 10);
  EXPECT_EQ(Look(input), (Seen{320, 250, false, 0}));
  // Out of the window and back in elsewhere: no jump, only the movement inside counts.
  input.LeftWindow();
  input.Moved({600, 400, true}, 20);
  input.Moved({600, 396, true}, 30);
  EXPECT_EQ(Look(input), (Seen{320, 246, false, 0}));
  // A press chooses; it does not move the placed pointer.
  input.Button(true, true, {600, 396, true}, 40);
  input.PositionRead(41);
  input.PositionRead(42);
  EXPECT_EQ(Look(input), (Seen{320, 246, true, 1}));
  // Shown again, it is where the system pointer is.
  input.Shown(kC);
  EXPECT_EQ(Look(input), (Seen{400, 50, true, 1}));
  input.Moved(kB, 50);
  EXPECT_EQ(Look(input), (Seen{300, 200, true, 1}));
}

TEST(PointerInput, APlacedPointerShownWhileTheSystemPointerIsOutsideStaysPut) {
  PointerInput input = RestingOnA();
  input.Placed(320, 240);
  input.Shown(std::nullopt);
  EXPECT_EQ(Look(input), (Seen{320, 240, false, 0}));
  input.Moved(kB, 10);  // back in the window: where the system pointer is
  EXPECT_EQ(Look(input), (Seen{300, 200, false, 0}));
}

TEST(PointerInput, APointerPlacedWhileShownStaysUntilTheSystemPointerMoves) {
  PointerInput input = RestingOnA();
  input.Shown(kA);
  input.Placed(320, 240);
  // The next picture shows it where it was put, not where the system pointer rests.
  input.Shown(kA);
  EXPECT_EQ(Look(input), (Seen{320, 240, false, 0}));
  input.Moved(kB, 10);
  EXPECT_EQ(Look(input), (Seen{300, 200, false, 0}));
  // Hidden, it is placed as before: relative movements, and back to the system pointer once
  // shown.
  input.Hidden();
  input.Placed(320, 240);
  input.Moved({310, 200, true}, 20);
  EXPECT_EQ(Look(input), (Seen{330, 240, false, 0}));
  input.Shown(kC);
  EXPECT_EQ(Look(input), (Seen{400, 50, false, 0}));
  // Put while shown and then moved before the next picture: where the system pointer is.
  input.Placed(320, 240);
  input.Moved({410, 50, true}, 30);
  input.Shown(std::optional<ScreenPoint>{{410, 50, true}});
  EXPECT_EQ(Look(input), (Seen{410, 50, false, 0}));
}

TEST(PointerInput, TheMiddleButtonIsBothButtonsTogether) {
  PointerInput input = RestingOnA();
  const PointerState& s = input.state();
  input.MiddleButton(true, kA, 10);
  EXPECT_TRUE(s.left_down && s.right_down);
  EXPECT_EQ(s.left_presses + s.right_presses, 2);
  input.MiddleButton(false, kA, 200);
  EXPECT_FALSE(s.left_down || s.right_down);

  // The left held on its own as well: it stays down until both have let it go, and the
  // middle press brings no second press of it.
  input.Button(true, true, kA, 300);
  input.MiddleButton(true, kA, 400);
  EXPECT_EQ(s.left_presses, 2);
  EXPECT_EQ(s.right_presses, 2);
  input.MiddleButton(false, kA, 500);
  EXPECT_TRUE(s.left_down);
  EXPECT_FALSE(s.right_down);
  input.Button(true, false, kA, 600);
  EXPECT_FALSE(s.left_down);
}

}  // namespace
}  // namespace qv
