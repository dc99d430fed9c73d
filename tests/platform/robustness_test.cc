// Whatever text arrives (a damaged file, a mistyped script, a drawing string built from a bad
// value), the readers and the interpreter end normally: a result or an error code, never a
// crash, a hang or a write outside the picture. Run under the sanitizers this is a small fuzzer.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "board/layouts.h"
#include "platform/conversions.h"
#include "platform/draw_string.h"
#include "platform/headless/script.h"

namespace qv {
namespace {

// Random texts over an alphabet that the readers care about, so that most inputs get deep.
std::string RandomText(std::mt19937& random, const std::string& alphabet, size_t longest) {
  std::uniform_int_distribution<size_t> length(0, longest);
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  std::string text(length(random), ' ');
  for (char& c : text) c = alphabet[pick(random)];
  return text;
}

TEST(RobustnessTest, DrawingStringsNeverDrawOutsideThePicture) {
  std::mt19937 random(1234);
  const std::string alphabet = "UDLRFGHEMBNCTA0123456789+-,;= \t9999xyz";
  for (int mode : {12, 9}) {
    Framebuffer fb;
    fb.SetMode(mode);
    PenRotation rotation;
    for (int i = 0; i < 3000; ++i) {
      std::string text = RandomText(random, alphabet, 40);
      const double values[] = {1e9, -1e9, 359.5, 0.5};
      int result = RunDrawString(fb, rotation, text, values);
      EXPECT_TRUE(result == 0 || result == 5) << text;
    }
    fb.SetViewport(100, 70, 540, 320);
    for (int i = 0; i < 1000; ++i) RunDrawString(fb, rotation, RandomText(random, alphabet, 40));
  }
}

TEST(RobustnessTest, SetupFilesOfAnyShapeGiveOnlyPieces) {
  std::mt19937 random(99);
  const std::string alphabet = "0120123 ,\r\n\t-+.e9x";
  for (int i = 0; i < 2000; ++i) {
    std::string text = RandomText(random, alphabet, 2000);
    ParsedSetupFile parsed = ParseSetupFile(text);
    for (int level = 1; level <= 3; ++level) {
      for (int x = Board::kMinX; x <= Board::kMaxX; ++x) {
        for (int y = Board::kMinY; y <= Board::kMaxY; ++y) {
          int v = parsed.start.At(x, y, level);
          ASSERT_TRUE(v == 0 || v == 1 || v == 2) << text;
          if (!IsCell(x, y)) {
            ASSERT_EQ(v, 0);
          }
        }
      }
    }
  }
}

TEST(RobustnessTest, ScriptsAndNumbersOfAnyShapeAreReadOrRefused) {
  std::mt19937 random(7);
  const std::string alphabet = "waitmoveclickpressreleasekeytypeshotdumpdisplayargstime 0129:-\n#";
  for (int i = 0; i < 3000; ++i) {
    std::string text = RandomText(random, alphabet, 200);
    Script script;
    std::string error;
    if (!ParseScript(text, script, error)) {
      EXPECT_FALSE(error.empty());
    }
    double n = TextToNumber(RandomText(random, "0123456789.+- e", 400));
    EXPECT_FALSE(std::isnan(n));
  }
}

}  // namespace
}  // namespace qv
