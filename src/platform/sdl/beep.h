#pragma once
// The sound of the PC speaker's beep, as samples to queue.

#include <cstdint>
#include <vector>

namespace qv {

inline constexpr int kBeepRate = 44100;
inline constexpr int kBeepHz = 800;
inline constexpr int kBeepMs = 250;
inline constexpr std::int16_t kBeepLevel = 6000;

// Mono 16-bit samples at `rate`: an 800 Hz square wave of a quarter second with short ramps at
// both ends (a square wave that starts or stops at full swing clicks), then a little silence so
// that the device has played the tail before its queue runs dry.
std::vector<std::int16_t> BeepSamples(int rate);

}  // namespace qv
