#include "platform/sdl/typed_keys.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qv {
namespace {

using ::testing::ElementsAreArray;

TEST(TypedKeys, GivesAsciiAndLatin1AndDropsTheRest) {
  struct Case {
    const char* utf8;
    std::vector<int> keys;
  };
  const Case cases[] = {
      {"ab 1", {'a', 'b', ' ', '1'}},
      {"\xC3\xA9\xC3\xBF", {0xE9, 0xFF}},  // e acute, y diaeresis
      {"x\xE2\x82\xACy", {'x', 'y'}},      // the euro sign has no code
      {"\xF0\x9F\x99\x82", {}},            // nor has an emoji
      {"\xC2\xA0\xC2\x9F", {0xA0}},        // Latin-1 controls are not characters
      {"\x7F\t", {}},                      // nor are ASCII ones
      {"\xA9z", {'z'}},                    // a continuation byte without its lead
      {"\xC3z", {'z'}},                    // a lead byte without its continuation
  };
  for (const Case& c : cases) EXPECT_THAT(TypedKeys(c.utf8), ElementsAreArray(c.keys)) << c.utf8;
}

}  // namespace
}  // namespace qv
