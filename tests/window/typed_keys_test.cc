#include "platform/window/typed_keys.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/backend.h"

namespace qv {
namespace {

using ::testing::ElementsAreArray;

TEST(TypedKeys, GivesAsciiAndCodePage437AndRefusesWhatItLacks) {
  struct Case {
    const char* utf8;
    std::vector<int> keys;
  };
  const Case cases[] = {
      {"ab 1", {'a', 'b', ' ', '1'}},
      {"\xC3\xA9\xC3\xBF", {130, 152}},                    // e acute, y diaeresis
      {"\xC3\x9F\xC2\xA3\xC2\xA0", {225, 156, 255}},       // sharp s, pound, no-break space
      {"\xCF\x80\xE2\x96\x88", {227, 219}},                // pi, the full block
      {"x\xE2\x82\xACy", {'x', kNoGlyph, 'y'}},            // the euro sign has no glyph
      {"\xC3\x80", {kNoGlyph}},                            // nor has A grave
      {"\xF0\x9F\x99\x82", {kNoGlyph}},                    // nor has an emoji
      {"\xE2\x86\x90\xE2\x98\xBA", {kNoGlyph, kNoGlyph}},  // glyphs of control codes are not typed
      {"\xC2\x9F\x7F\t", {}},  // control characters come as keys of their own
      {"\xA9z", {'z'}},        // a continuation byte without its lead
      {"\xC3z", {'z'}},        // a lead byte without its continuation
  };
  for (const Case& c : cases) EXPECT_THAT(TypedKeys(c.utf8), ElementsAreArray(c.keys)) << c.utf8;
}

TEST(ControlKeyCode, GivesTheProgramsCodesOfKeysThatTypeNoText) {
  using K = ControlKey;
  const struct {
    ControlKey key;
    int code;
    const char* what;
  } cases[] = {
      {{K::kEnter}, 13, "Enter"},
      {{K::kEnter, 0, true}, kKeyShiftEnter, "Shift+Enter"},
      {{K::kEnter, 0, false, true}, kKeyCtrlEnter, "Ctrl+Enter"},
      {{K::kEnter, 0, true, true}, kKeyCtrlEnter, "Ctrl+Shift+Enter: Ctrl's"},
      {{K::kEscape}, 27, "Escape"},
      {{K::kBackspace}, 8, "Backspace"},
      {{K::kTab}, 9, "Tab"},
      {{K::kUp}, kKeyUp, "Up"},
      {{K::kDown, 0, true}, kKeyDown, "Shift+Down: the arrow"},
      {{K::kLeft}, kKeyLeft, "Left"},
      {{K::kRight}, kKeyRight, "Right"},
      {{K::kF, 1}, FunctionKey(1), "F1"},
      {{K::kF, 10}, FunctionKey(10), "F10"},
      {{K::kF, 12}, FunctionKey(12), "F12"},
      {{K::kF, 13}, kNoKey, "F13"},
      {{K::kLetter, 2, false, true}, 3, "Ctrl+C"},
      {{K::kLetter, 25, false, true}, 26, "Ctrl+Z"},
      {{K::kLetter, 2}, kNoKey, "c comes as text"},
      {{K::kLetter, 2, false, true, true}, kNoKey, "Ctrl+Alt+C"},
      {{K::kOther}, kNoKey, "another key"},
  };
  for (const auto& c : cases) EXPECT_EQ(ControlKeyCode(c.key), c.code) << c.what;
}

}  // namespace
}  // namespace qv
