#include "platform/sdl/beep.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qv {
namespace {

TEST(Beep, IsAQuarterSecondOf800HzSquareWaveWithSoftEnds) {
  const int rate = 48000;
  std::vector<std::int16_t> s = BeepSamples(rate);
  size_t sounding = 0;
  while (sounding < s.size() && s[sounding] != 0) ++sounding;
  EXPECT_EQ(sounding, static_cast<size_t>(rate / 4));
  for (size_t i = sounding; i < s.size(); ++i) ASSERT_EQ(s[i], 0) << "after the tone, at " << i;
  EXPECT_GT(s.size(), sounding) << "no silence for the device to play out the tail";

  int sign_changes = 0;
  for (size_t i = 1; i < sounding; ++i) sign_changes += (s[i] > 0) != (s[i - 1] > 0);
  EXPECT_NEAR(sign_changes, 400, 1);  // two per cycle: 800 Hz for a quarter second

  // Square in the middle, ramped at the ends.
  EXPECT_EQ(std::abs(s[sounding / 2]), kBeepLevel);
  EXPECT_LT(std::abs(s[0]), kBeepLevel / 10);
  EXPECT_LT(std::abs(s[sounding - 1]), kBeepLevel / 10);
}

}  // namespace
}  // namespace qv
