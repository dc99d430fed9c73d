/*
 * Checks which parts of the picture CanvasPicture asks to have uploaded and how it turns pixels
 * and pointer into RGBA. Take receives a frame and adds what differs to the rectangles in
 * changed(), which pile up until Uploaded() clears them. The tests therefore take a whole frame
 * and acknowledge it first, so that what follows shows only the later changes.
 */
#include "platform/web/canvas_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace qv {
namespace {

struct Picture {
  int width = 640;
  int height = 480;
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(640 * 480, 7);
  PointerImage pointer;

  // A frame that names `changed` as what differs from the one before.
  Frame Changed(std::vector<PixelRect> changed) const {
    Frame f = Whole();
    f.whole = false;
    f.changed = std::move(changed);
    return f;
  }
  Frame Whole() const {
    Frame f;
    f.width = width;
    f.height = height;
    // The frame points into this object's pixels, so the Picture must outlive it, and width and
    // height must match the vector's size.
    f.pixels = pixels.data();
    f.pointer = pointer;
    return f;
  }
};

// A pointer whose every pixel is drawn: the box of its 16x16 image is what it covers.
PointerImage SolidPointer(int x, int y, int hot_x = 0, int hot_y = 0) {
  PointerImage p;
  p.visible = true;
  p.x = x;
  p.y = y;
  p.hot_x = hot_x;
  p.hot_y = hot_y;
  // With every cursor bit set a pixel comes out white or inverted, whatever the screen mask holds,
  // so none is transparent.
  p.cursor_mask.fill(0xFFFF);
  return p;
}

using Rects = std::vector<PixelRect>;

TEST(CanvasPicture, TheFirstPictureAWholeOneAndANewSizeAreUploadedWhole) {
  CanvasPicture canvas;
  Picture picture;
  // The frame names no change, yet the first one is uploaded whole because nothing has been
  // uploaded before.
  EXPECT_TRUE(canvas.Take(picture.Changed({}), false));
  EXPECT_EQ(canvas.changed(), (Rects{{0, 0, 640, 480}}));
  canvas.Uploaded();
  EXPECT_FALSE(canvas.Take(picture.Changed({}), false));
  EXPECT_TRUE(canvas.changed().empty());
  EXPECT_TRUE(canvas.Take(picture.Whole(), false));
  EXPECT_EQ(canvas.changed(), (Rects{{0, 0, 640, 480}}));
  canvas.Uploaded();

  Picture text;
  text.height = 400;
  text.pixels.assign(640 * 400, 7);
  // The new height alone forces a full upload, although this frame is not marked whole.
  EXPECT_TRUE(canvas.Take(text.Changed({}), false));
  EXPECT_EQ(canvas.changed(), (Rects{{0, 0, 640, 400}}));
}

TEST(CanvasPicture, OnlyWhatChangedIsUploaded) {
  struct Case {
    const char* what;
    Rects named;  // by the frame
    PointerImage pointer;
    bool over;
    Rects changed;
  };
  // Clipping is against 640x480: at (600, 470) an 80x80 rectangle keeps 640 - 600 = 40 by 480 -
  // 470 = 10. The pointer's box starts at its position less the hot spot, so (200, 100) with (8,
  // 8) gives (192, 92).
  const Case cases[] = {
      {"the frame's rectangles",
       {{8, 400, 80, 8}, {576, 416, 64, 64}},
       {},
       true,
       {{8, 400, 80, 8}, {576, 416, 64, 64}}},
      {"a rectangle past the edge, clipped", {{600, 470, 80, 80}}, {}, true, {{600, 470, 40, 10}}},
      {"the pointer appears", {}, SolidPointer(200, 100, 8, 8), true, {{192, 92, 16, 16}}},
      {"the pointer, clipped at the corner", {}, SolidPointer(635, 475), true, {{635, 475, 5, 5}}},
      {"the pointer while the user's is off the canvas", {}, SolidPointer(200, 100), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CanvasPicture canvas;
    Picture picture;
    canvas.Take(picture.Whole(), c.over);
    // Clears the initial full upload, which would otherwise hide the rectangles under test.
    canvas.Uploaded();
    picture.pointer = c.pointer;
    canvas.Take(picture.Changed(c.named), c.over);
    EXPECT_EQ(canvas.changed(), c.changed);
  }
}

TEST(CanvasPicture, APointerThatMovesOrGoesUploadsWhereItWasAndIs) {
  CanvasPicture canvas;
  Picture picture;
  picture.pointer = SolidPointer(100, 100);
  canvas.Take(picture.Whole(), true);
  canvas.Uploaded();

  picture.pointer = SolidPointer(300, 200);
  EXPECT_TRUE(canvas.Take(picture.Changed({}), true));
  // Both boxes are needed: the old one to bring back the picture under the pointer, the new one to
  // draw it.
  EXPECT_EQ(canvas.changed(), (Rects{{100, 100, 16, 16}, {300, 200, 16, 16}}));
  canvas.Uploaded();

  // Leaving the canvas marks the pointer's last box without another frame being taken.
  canvas.SetPointerOver(false);
  EXPECT_EQ(canvas.changed(), (Rects{{300, 200, 16, 16}}));
}

TEST(CanvasPicture, ManyPresentsBetweenTwoUploadsKeepFewRectangles) {
  CanvasPicture canvas;
  Picture picture;
  canvas.Take(picture.Whole(), false);
  canvas.Uploaded();
  // The clock, redrawn over and over: one rectangle.
  for (int i = 0; i < 100; ++i) canvas.Take(picture.Changed({{576, 416, 64, 64}}), false);
  EXPECT_EQ(canvas.changed(), (Rects{{576, 416, 64, 64}}));
  canvas.Uploaded();
  // Drawing all over: a few rectangles that cover it all.
  for (int i = 0; i < 100; ++i) canvas.Take(picture.Changed({{i * 6, i * 4, 8, 8}}), false);
  EXPECT_LE(canvas.changed().size(), 32u);
  for (int i = 0; i < 100; ++i) {
    const PixelRect drawn{i * 6, i * 4, 8, 8};
    // Merging may make rectangles larger but must lose nothing: each drawn square has to lie
    // wholly within a single remaining one.
    EXPECT_TRUE(std::any_of(canvas.changed().begin(), canvas.changed().end(),
                            [&](PixelRect r) {
                              return r.x <= drawn.x && r.y <= drawn.y &&
                                     r.x + r.w >= drawn.x + drawn.w &&
                                     r.y + r.h >= drawn.y + drawn.h;
                            }))
        << "rectangle " << i;
  }
}

TEST(CanvasPicture, ThePointerIsDrawnByItsTwoMasks) {
  CanvasPicture canvas;
  Picture picture;
  for (int x = 0; x < 4; ++x) picture.pixels[x] = 12;
  // Left to right: kept (s=1, p=0), white (s=0, p=1), inverted (s=1, p=1), black (s=0, p=0).
  picture.pointer.visible = true;
  // The top bits are the leftmost pixels: 0xA000 starts 1010 and 0x6000 starts 0110, which pair up
  // to the four combinations listed above.
  picture.pointer.screen_mask[0] = 0xA000;
  picture.pointer.cursor_mask[0] = 0x6000;
  canvas.Take(picture.Whole(), true);
  std::vector<std::uint8_t> rgba;
  canvas.Compose({0, 0, 4, 1}, rgba);
  EXPECT_EQ(rgba, (std::vector<std::uint8_t>{
                      0xFF, 0x55, 0x55, 0xFF,  // light red, kept
                      0xFF, 0xFF, 0xFF, 0xFF,  // white
                      0x00, 0xAA, 0xAA, 0xFF,  // (12 AND 15) XOR 15 = 3, cyan
                      0x00, 0x00, 0x00, 0xFF,  // black
                  }));

  canvas.SetPointerOver(false);
  // The earlier 16 bytes are replaced, not added to: two pixels give 8 bytes. The second pixel,
  // white under the pointer before, shows the picture's color 12 again.
  canvas.Compose({0, 0, 2, 1}, rgba);
  EXPECT_EQ(rgba, (std::vector<std::uint8_t>{0xFF, 0x55, 0x55, 0xFF, 0xFF, 0x55, 0x55, 0xFF}));
}

}  // namespace
}  // namespace qv
