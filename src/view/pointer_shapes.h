#pragma once
// The three pointer images: a cross in general, a box over a cell where the current action is
// possible, an hourglass while the computer works.

#include <span>
#include <string_view>

#include "platform/platform.h"

namespace qv {

enum class PointerShapeId { kCross, kBox, kHourglass };

// All three images share the hot spot in their middle.
inline constexpr int kPointerHotSpotX = 8;
inline constexpr int kPointerHotSpotY = 8;

// The 192 built-in bytes: Cross, Box, Hourglass, 64 bytes each.
std::span<const unsigned char, 192> PointerShapeBytes();

// One image as Platform::SetPointerShape takes it: 16 screen-mask rows then 16 cursor-mask
// rows, each row low byte first, bit 15 the leftmost pixel. Empty for an unknown id.
std::string_view PointerShape(PointerShapeId id);

// Installs the image with its hot spot.
void UsePointerShape(Platform& platform, PointerShapeId id);

}  // namespace qv
