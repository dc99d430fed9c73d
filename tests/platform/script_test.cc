/*
 * Feeds short scripts to ParseScript and checks the settings, events and end time left in the
 * Script, or the refusal. Commands are laid on a virtual clock in milliseconds: waits, clicks and
 * typed characters move it on, so an expected time is the sum of the steps before it. Nothing is
 * played back here; places and keys are checked as the parser stores them. A refused script must
 * return false with an error that begins with the number of the offending line.
 */
#include "platform/headless/script.h"

#include <gtest/gtest.h>

#include "platform/backend.h"

namespace qv {
namespace {

TEST(ScriptTest, SettingsAndTimeline) {
  Script s;
  std::string error;
  ASSERT_TRUE(
      ParseScript("# a comment\n\n"
                  "display 9\nmouse no\nargs /x  y\ntime 13:45:30\n"
                  "wait 100\nclick 10 20 both\ntype ab\nkey Enter  # trailing comment\n"
                  "shot a.png\nwait 7\n",
                  s, error))
      << error;
  EXPECT_FALSE(s.offers_mode_12);
  EXPECT_TRUE(s.offers_mode_9);
  EXPECT_FALSE(s.mouse);
  // Both inner spaces must survive: the arguments are kept as text, not split and joined again.
  EXPECT_EQ(s.args, "/x  y");
  EXPECT_EQ(s.start_seconds, 13 * 3600 + 45 * 60 + 30);
  // click both: move at 100, left down at 120, right down at 130, both up at 170, next at 210.
  ASSERT_EQ(s.events.size(), 8u);
  EXPECT_EQ(s.events[0].kind, ScriptEvent::kMove);
  EXPECT_EQ(s.events[0].time, 100);
  EXPECT_EQ(s.events[1].time, 120);
  EXPECT_TRUE(s.events[1].left && !s.events[1].right);
  EXPECT_EQ(s.events[2].time, 130);
  EXPECT_TRUE(s.events[2].right && !s.events[2].left);
  EXPECT_EQ(s.events[3].time, 170);
  EXPECT_TRUE(s.events[3].left && s.events[3].right);
  EXPECT_EQ(s.events[4].time, 210);
  EXPECT_EQ(s.events[4].key, 'a');
  // A typed character takes 20 ms, so 'b' follows 'a' at 230 and the next command starts at 250.
  EXPECT_EQ(s.events[5].time, 230);
  EXPECT_EQ(s.events[6].key, 13);
  EXPECT_EQ(s.events[6].time, 250);
  EXPECT_EQ(s.events[7].file, "a.png");
  // The key and the shot add no time; only the last wait counts, 250 + 7.
  EXPECT_EQ(s.end_time, 257);
}

TEST(ScriptTest, NamedPlacesAreKeptForTheProgramToFind) {
  Script s;
  std::string error;
  ASSERT_TRUE(
      ParseScript("click button 3\nclick cell 7 10 right\nmove cell 15 2\nmove 5 6\n", s, error))
      << error;
  const struct {
    // Index of the move in the event list. A one-button click makes three events (move, press,
    // release), so the two clicks start at 0 and 3 and the plain moves land at 6 and 7.
    std::size_t event;
    ScriptPlace place;
    int x, y;
  } moves[] = {{0, ScriptPlace::kButton, 3, 0},
               {3, ScriptPlace::kCell, 7, 10},
               {6, ScriptPlace::kCell, 15, 2},
               {7, ScriptPlace::kPixel, 5, 6}};
  for (const auto& m : moves) {
    const ScriptEvent& e = s.events.at(m.event);
    EXPECT_EQ(e.kind, ScriptEvent::kMove) << m.event;
    EXPECT_EQ(e.place, m.place) << m.event;
    EXPECT_EQ(e.x, m.x) << m.event;
    EXPECT_EQ(e.y, m.y) << m.event;
  }
  EXPECT_TRUE(s.events[4].right && !s.events[4].left);
  EXPECT_EQ(s.events[4].time - s.events[3].time, 20);
}

TEST(ScriptTest, KeysThatTypeNoTextHaveNames) {
  const struct {
    const char* name;
    int key;
  } cases[] = {{"Up", kKeyUp},
               {"Down", kKeyDown},
               {"Left", kKeyLeft},
               {"Right", kKeyRight},
               {"F1", FunctionKey(1)},
               {"F9", FunctionKey(9)},
               {"F10", FunctionKey(10)},
               {"F12", FunctionKey(12)},
               {"Shift+Enter", kKeyShiftEnter},
               {"Ctrl+Enter", kKeyCtrlEnter},
               {"F", 'F'}};
  for (const auto& c : cases) {
    Script s;
    std::string error;
    ASSERT_TRUE(ParseScript(std::string("key ") + c.name + "\n", s, error)) << error;
    ASSERT_EQ(s.events.size(), 1u);
    EXPECT_EQ(s.events[0].key, c.key) << c.name;
  }
}

TEST(ScriptTest, UnreadableLinesAreNamed) {
  // Several entries differ in one detail from a line read elsewhere in these tests: "key up" from
  // "Up", "click cell 7 9" from "click cell 7 10".
  const char* bad[] = {
      "frobnicate", "wait", "wait -1", "move 1", "click 1 2 middle", "key Home", "key F0",
      "key F13", "key F1x", "key up", "key Shift+F1", "click button 0", "click button 11",
      "click button", "move button", "click cell 7 9", "click cell 16 1", "move cell 7",
      "click cell 7 10 up", "time 25:00:00", "display 13", "mouse maybe", "shot",
      // past the last virtual millisecond, alone or summed
      "wait 4611686018427387905", "wait 9223372036854775807", "wait 99999999999999999999"};
  for (const char* line : bad) {
    Script s;
    std::string error;
    EXPECT_FALSE(ParseScript(std::string("wait 1\n") + line + "\n", s, error)) << line;
    EXPECT_EQ(error.rfind("script line 2: ", 0), 0u) << error;
  }
}

TEST(ScriptTest, TimelineMayNotRunPastItsEnd) {
  const std::string near_end = "wait 4611686018427387000\n";  // 904 ms before 2^62
  // The end itself may be reached, so 904 passes. A click needs 100 ms and has 99 after 805; with
  // both buttons it needs 110 and has 109; three characters need 60 and have 54.
  const struct {
    std::string tail;
    int refused_line;  // 0: the script is read
  } cases[] = {{"wait 904\n", 0},
               {"wait 905\n", 2},
               {"wait 900\nwait 900\n", 3},
               {"click 1 1\n", 0},
               {"wait 805\nclick 1 1\n", 3},
               {"wait 795\nclick 1 1 both\n", 3},
               {"type abc\n", 0},
               {"wait 850\ntype abc\n", 3}};
  for (const auto& c : cases) {
    Script s;
    std::string error;
    EXPECT_EQ(ParseScript(near_end + c.tail, s, error), c.refused_line == 0) << c.tail;
    if (c.refused_line != 0) {
      EXPECT_EQ(error.rfind("script line " + std::to_string(c.refused_line) + ": ", 0), 0u)
          << error;
    }
  }
}

}  // namespace
}  // namespace qv
