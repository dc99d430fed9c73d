/*
 * Decodes the built-in pointer shapes and compares them with pictures written as text, then checks
 * that the platform presents such a shape unchanged. Word reads a 16-bit mask row from the bytes
 * and Row turns a screen and cursor row into characters, which serve both the raw bytes and the
 * masks caught by PointerWatcher. The hot spot is expected at (8, 8), the middle of the 16x16
 * image.
 */
#include "view/pointer_shapes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "platform/headless/headless_backend.h"

namespace qv {
namespace {

using Picture = std::array<const char*, 16>;

// Dot transparent, B black, W white, I inverted.
const Picture kCross = {
    "......BBBB......", "......BWWB......", "......BWWB......", "......BWWB......",
    "......BWWB......", "......BWWB......", "BBBBBBBWWBBBBBBB", "BWWWWWWWWWWWWWWB",
    "BWWWWWWWWWWWWWWB", "BBBBBBBWWBBBBBBB", "......BWWB......", "......BWWB......",
    "......BWWB......", "......BWWB......", "......BWWB......", "......BBBB......"};
const Picture kBox = {
    "BBBBBBBBBBBBBBBB", "BWWWWWWWWWWWWWWB", "BWWWWWWWWWWWWWWB", "BWWWWWWWWWWWWWWB",
    "BWWWWWWWWWWWWWWB", "BWWWWWWWWWWWWWWB", "BWWWWWWWWWWWWWWB", "BWWWWWWWWWWWWWWB",
    "BWWWWWWWWWWWWWWB", "BWWWWWWWWWWWWWWB", "BWWWWWWWWWWWWWWB", "BWWWWWWWWWWWWWWB",
    "BWWWWWWWWWWWWWWB", "BWWWWWWWWWWWWWWB", "BWWWWWWWWWWWWWWB", "BBBBBBBBBBBBBBBB"};
// The only one of the three that is not symmetric, so it alone exposes masks read with their bits
// or rows reversed.
const Picture kHourglass = {
    "WWWWWWWWWWWWWWWW", "WBBBBBBBBBBBBBBW", "BWBBBBBBBBBBBBWB", ".BWBBBBBBBBBBWB.",
    "..BWWWWBBWWWWB..", "...BWWWWWWWWB...", "....BWWWWWWB....", ".....BWWWWB.....",
    ".....BWWWWB.....", "....BWBWBBWB....", "...BWBBWBBBWB...", "..BWBBBWBBBBWB..",
    ".BWBBBBWBBBBBWB.", "BWBBBBWWWBBBBBWB", "WBBBBWWWWWBBBBBW", "WWWWWWWWWWWWWWWW"};

// The low byte comes first: bytes 0x01 0x80 give 0x8001. The casts to unsigned char keep bytes
// from 0x80 up from being sign-extended into the other half.
std::uint16_t Word(std::string_view bytes, int index) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[2 * index]) |
                                    static_cast<unsigned char>(bytes[2 * index + 1]) << 8);
}

std::string Row(std::uint16_t screen, std::uint16_t cursor) {
  std::string row;
  // Bit 15 is the leftmost pixel. The cross's second row has screen 0xFC3F and cursor 0x0180: the
  // screen bits 9 to 6 are clear, and cursor bits 8 and 7 make the middle two white, giving BWWB.
  for (int bit = 15; bit >= 0; --bit) {
    const bool s = screen >> bit & 1, c = cursor >> bit & 1;
    row += s ? (c ? 'I' : '.') : (c ? 'W' : 'B');
  }
  return row;
}

struct ShapeCase {
  PointerShapeId id;
  const Picture* picture;
  const char* name;
};

class PointerShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(PointerShapeTest, BytesDrawThePicture) {
  const std::string_view bytes = PointerShape(GetParam().id);
  // 16 rows of two bytes for each of two masks. The screen mask fills words 0 to 15 and the cursor
  // mask words 16 to 31. The ASSERT stops the test before Word could read past a shorter view.
  ASSERT_EQ(bytes.size(), 64u);
  for (int row = 0; row < 16; ++row) {
    EXPECT_EQ(Row(Word(bytes, row), Word(bytes, 16 + row)), (*GetParam().picture)[row])
        << "row " << row;
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, PointerShapeTest,
                         ::testing::Values(ShapeCase{PointerShapeId::kCross, &kCross, "Cross"},
                                           ShapeCase{PointerShapeId::kBox, &kBox, "Box"},
                                           ShapeCase{PointerShapeId::kHourglass, &kHourglass,
                                                     "Hourglass"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PointerShapeBytesTest, ThreeShapesInOrderMakeTheBuiltInBytes) {
  const auto all = PointerShapeBytes();
  std::string joined;
  for (auto id : {PointerShapeId::kCross, PointerShapeId::kBox, PointerShapeId::kHourglass}) {
    joined += PointerShape(id);
  }
  EXPECT_EQ(joined, std::string(reinterpret_cast<const char*>(all.data()), all.size()));
  // An id beyond the three shapes gives an empty view instead of bytes past the table.
  EXPECT_TRUE(PointerShape(static_cast<PointerShapeId>(3)).empty());
}

// Sees the pointer exactly as the platform presents it.
class PointerWatcher : public HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;
  void Present(const Frame& frame) override {
    // Keeps its own copy, so the image can be examined after the presented frame is gone.
    pointer = frame.pointer;
    HeadlessBackend::Present(frame);
  }
  PointerImage pointer;
};

TEST(UsePointerShapeTest, PlatformShowsTheImageAroundItsMiddle) {
  Script script;
  std::string error;
  ASSERT_TRUE(ParseScript("wait 1000\n", script, error)) << error;
  std::ostringstream log;
  PointerWatcher backend(std::move(script), log);
  Platform platform(backend);
  platform.SetGraphicsMode(12);
  ASSERT_EQ(platform.MouseReset(), 2);
  platform.ShowPointer();
  UsePointerShape(platform, PointerShapeId::kHourglass);
  // The step makes the platform present a frame, and only then does the watcher hold the new
  // shape.
  platform.Step();
  EXPECT_EQ(backend.pointer.hot_x, 8);
  EXPECT_EQ(backend.pointer.hot_y, 8);
  for (int row = 0; row < 16; ++row) {
    EXPECT_EQ(Row(backend.pointer.screen_mask[row], backend.pointer.cursor_mask[row]),
              kHourglass[row])
        << "row " << row;
  }
}

}  // namespace
}  // namespace qv
