/*
 * Computes the beep as a square wave shaped by a gain, leaving the zeros the buffer starts with as
 * the closing silence.
 */
#include "platform/sdl/beep.h"

#include <algorithm>
#include <cmath>

namespace qv {

std::vector<std::int16_t> BeepSamples(int rate) {
  constexpr int kFadeMs = 5;
  constexpr int kTailMs = 50;
  int count = rate * kBeepMs / 1000;
  int fade = std::max(1, rate * kFadeMs / 1000);
  std::vector<std::int16_t> samples(static_cast<size_t>(count + rate * kTailMs / 1000), 0);
  for (int i = 0; i < count; ++i) {
    // Counts half periods, the even ones high: at 44100 Hz each lasts about 27.6 samples.
    bool high = (static_cast<long>(i) * kBeepHz * 2 / rate) % 2 == 0;
    double gain = std::min({1.0, (i + 1.0) / fade, (count - i) / static_cast<double>(fade)});
    samples[static_cast<size_t>(i)] =
        static_cast<std::int16_t>(std::lround((high ? kBeepLevel : -kBeepLevel) * gain));
  }
  return samples;
}

}  // namespace qv
