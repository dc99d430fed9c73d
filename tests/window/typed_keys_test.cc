#include "platform/window/typed_keys.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qv
