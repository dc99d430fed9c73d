#include "platform/web/canvas_picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qv {
namespace {

struct Picture {
  int width = 640;
  int height = 480;
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(640 * 480, 7);
  PointerImage pointer;

  Frame AsFrame() const {
    Frame f;
    f.width = width;
    f.height = height;
    f.pixels = pixels.data();
    f.pointer = pointer;
    return f;
  }
  void Set(int x, int y, std::uint8_t color) { pixels[y * width + x] = color; }
};

// A pointer whose every pixel is drawn: the box of its 16x16 image is what it covers.
PointerImage SolidPointer(int x, int y, int hot_x = 0, int hot_y = 0) {
  PointerImage p;
  p.visible = true;
  p.x = x;
  p.y = y;
  p.hot_x = hot_x;
  p.hot_y = hot_y;
  p.cursor_mask.fill(0xFFFF);
  return p;
}

TEST(CanvasPicture, TheFirstPictureAndANewSizeAreUploadedWhole) {
  CanvasPicture canvas;
  Picture picture;
  EXPECT_TRUE(canvas.Take(picture.AsFrame(), false));
  EXPECT_EQ(canvas.changed(), (PixelRect{0, 0, 640, 480}));
  canvas.Uploaded();
  EXPECT_FALSE(canvas.Take(picture.AsFrame(), false));
  EXPECT_TRUE(canvas.changed().empty());

  Picture text;
  text.height = 400;
  text.pixels.assign(640 * 400, 7);
  EXPECT_TRUE(canvas.Take(text.AsFrame(), false));
  EXPECT_EQ(canvas.changed(), (PixelRect{0, 0, 640, 400}));
}

TEST(CanvasPicture, OnlyWhatChangedIsUploaded) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> pixels;  // set to another colour
    PointerImage pointer;
    bool over;
    PixelRect changed;
  };
  const Case cases[] = {
      {"one pixel", {{100, 50}}, {}, true, {100, 50, 1, 1}},
      {"two pixels: the box around both", {{10, 400}, {600, 20}}, {}, true, {10, 20, 591, 381}},
      {"the pointer appears", {}, SolidPointer(200, 100, 8, 8), true, {192, 92, 16, 16}},
      {"the pointer, clipped at the corner", {}, SolidPointer(635, 475), true, {635, 475, 5, 5}},
      {"the pointer while the user's is off the canvas", {}, SolidPointer(200, 100), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CanvasPicture canvas;
    Picture picture;
    canvas.Take(picture.AsFrame(), c.over);
    canvas.Uploaded();
    for (auto [x, y] : c.pixels) picture.Set(x, y, 12);
    picture.pointer = c.pointer;
    canvas.Take(picture.AsFrame(), c.over);
    EXPECT_EQ(canvas.changed(), c.changed);
  }
}

TEST(CanvasPicture, APointerThatMovesOrGoesUploadsWhereItWasAndIs) {
  CanvasPicture canvas;
  Picture picture;
  picture.pointer = SolidPointer(100, 100);
  canvas.Take(picture.AsFrame(), true);
  canvas.Uploaded();

  picture.pointer = SolidPointer(300, 200);
  EXPECT_TRUE(canvas.Take(picture.AsFrame(), true));
  EXPECT_EQ(canvas.changed(), (PixelRect{100, 100, 216, 116}));
  canvas.Uploaded();

  canvas.SetPointerOver(false);
  EXPECT_EQ(canvas.changed(), (PixelRect{300, 200, 16, 16}));
}

TEST(CanvasPicture, ThePointerIsDrawnByItsTwoMasks) {
  CanvasPicture canvas;
  Picture picture;
  picture.Set(0, 0, 12);
  picture.Set(1, 0, 12);
  picture.Set(2, 0, 12);
  picture.Set(3, 0, 12);
  // Left to right: kept (s=1, p=0), white (s=0, p=1), inverted (s=1, p=1), black (s=0, p=0).
  picture.pointer.visible = true;
  picture.pointer.screen_mask.fill(0);
  picture.pointer.screen_mask[0] = 0xA000;
  picture.pointer.cursor_mask[0] = 0x6000;
  canvas.Take(picture.AsFrame(), true);
  std::vector<std::uint8_t> rgba;
  canvas.Compose({0, 0, 4, 1}, rgba);
  EXPECT_EQ(rgba, (std::vector<std::uint8_t>{
                      0xFF, 0x55, 0x55, 0xFF,  // light red, kept
                      0xFF, 0xFF, 0xFF, 0xFF,  // white
                      0x00, 0xAA, 0xAA, 0xFF,  // (12 AND 15) XOR 15 = 3, cyan
                      0x00, 0x00, 0x00, 0xFF,  // black
                  }));

  canvas.SetPointerOver(false);
  canvas.Compose({0, 0, 2, 1}, rgba);
  EXPECT_EQ(rgba, (std::vector<std::uint8_t>{0xFF, 0x55, 0x55, 0xFF, 0xFF, 0x55, 0x55, 0xFF}));
}

}  // namespace
}  // namespace qv
