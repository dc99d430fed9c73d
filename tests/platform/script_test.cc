#include "platform/headless/script.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(s.args, "/x  y");
  EXPECT_EQ(s.start_seconds, 13 * 3600 + 45 * 60 + 30);
  // click both: move and left down at 100, right down at 110, both up at 150, next at 190.
  ASSERT_EQ(s.events.size(), 8u);
  EXPECT_EQ(s.events[0].kind, ScriptEvent::kMove);
  EXPECT_EQ(s.events[1].time, 100);
  EXPECT_TRUE(s.events[1].left && !s.events[1].right);
  EXPECT_EQ(s.events[2].time, 110);
  EXPECT_TRUE(s.events[2].right && !s.events[2].left);
  EXPECT_EQ(s.events[3].time, 150);
  EXPECT_TRUE(s.events[3].left && s.events[3].right);
  EXPECT_EQ(s.events[4].time, 190);
  EXPECT_EQ(s.events[4].key, 'a');
  EXPECT_EQ(s.events[5].time, 210);
  EXPECT_EQ(s.events[6].key, 13);
  EXPECT_EQ(s.events[6].time, 230);
  EXPECT_EQ(s.events[7].file, "a.png");
  EXPECT_EQ(s.end_time, 237);
}

TEST(ScriptTest, UnreadableLinesAreNamed) {
  const char* bad[] = {"frobnicate",       "wait",     "wait -1",       "move 1",
                       "click 1 2 middle", "key Home", "time 25:00:00", "display 13",
                       "mouse maybe",      "shot"};
  for (const char* line : bad) {
    Script s;
    std::string error;
    EXPECT_FALSE(ParseScript(std::string("wait 1\n") + line + "\n", s, error)) << line;
    EXPECT_EQ(error.rfind("script line 2: ", 0), 0u) << error;
  }
}

}  // namespace
}  // namespace qv
