/*
 * Tests the reading of PSF 1 and PSF 2 console fonts into one 8x16 glyph table ordered by code
 * page 437. Psf1 and Psf2 build fonts in memory with a predictable pattern per glyph, and Expected
 * works out the table they must yield without using the parser. Parse and Refusal wrap
 * ParseConsoleFont for fonts that must load and fonts that must be refused with an exact reason.
 * ReadConsoleFont is tried on real files, written through TempFile or already on the system, and
 * TextScreenGlyphs on its choice of font and its fallback.
 */
#include "platform/sdl/console_font.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/text.h"

namespace qv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// FNV-1a over the glyphs: a fingerprint of a whole table in one number.
std::uint64_t Fingerprint(const Glyphs8x16& glyphs) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (std::uint8_t b : glyphs) hash = (hash ^ b) * 0x100000001b3u;
  return hash;
}

// The glyph every font made here draws for glyph number `glyph`: rows no two glyphs share.
void PutGlyph(Bytes& out, int glyph) {
  // 7 and 256 share no factor, so glyphs 0 to 255 each start with a different byte: glyph 37 gives
  // 259, stored as 3.
  for (int row = 0; row < 16; ++row) out.push_back(static_cast<std::uint8_t>(glyph * 7 + row));
}

void PutLe32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A PSF 1 font of `count` glyphs (256 or 512) whose glyph g stands for the code page 437
// character order[g] (g < 256), with a sequence entry after each to be skipped.
Bytes Psf1(const std::vector<int>& order, int count = 256) {
  Bytes out{0x36, 0x04, static_cast<std::uint8_t>(count == 512 ? 0x07 : 0x06), 16};
  for (int g = 0; g < count; ++g) PutGlyph(out, g);
  // Glyphs beyond the end of order get an entry with only the sequence, so in a 512-glyph font the
  // second half claims no character.
  for (int g = 0; g < count; ++g) {
    if (g < static_cast<int>(order.size())) {
      char16_t code = static_cast<char16_t>(Cp437ToUnicode(static_cast<std::uint8_t>(order[g])));
      out.push_back(static_cast<std::uint8_t>(code));
      out.push_back(static_cast<std::uint8_t>(code >> 8));
    }
    // A sequence (U+0041 U+0301) that must not count as a character of the glyph.
    for (std::uint8_t b : {0xfe, 0xff, 0x41, 0x00, 0x01, 0x03}) out.push_back(b);
    out.push_back(0xff);
    out.push_back(0xff);
  }
  return out;
}

// A PSF 2 font of `count` glyphs whose glyph g stands for code page 437 character order[g].
Bytes Psf2(const std::vector<int>& order, std::uint32_t count = 256, std::uint32_t width = 8,
           std::uint32_t height = 16) {
  // Header fields take four bytes each: magic at 0, version at 4, header size at 8, flags at 12 (1
  // announces the table), count at 16, bytes per glyph at 20, height at 24, width at 28. The
  // malformed cases below patch single bytes by these offsets.
  Bytes out{0x72, 0xb5, 0x4a, 0x86};
  PutLe32(out, 0);
  PutLe32(out, 32);
  PutLe32(out, 1);
  PutLe32(out, count);
  // Rows are padded to whole bytes, so a width of 9 takes 2 bytes a row and 32 a glyph. PutGlyph
  // still writes 16, so sizes other than 8x16 suit only fonts meant to be refused by their header.
  PutLe32(out, height * ((width + 7) / 8));
  PutLe32(out, height);
  PutLe32(out, width);
  for (std::uint32_t g = 0; g < count; ++g) PutGlyph(out, static_cast<int>(g));
  for (std::uint32_t g = 0; g < count; ++g) {
    if (g < order.size()) {
      std::string utf8 = Cp437ToUtf8(static_cast<std::uint8_t>(order[g]));
      out.insert(out.end(), utf8.begin(), utf8.end());
    }
    // 0xff occurs in no UTF-8 text, so it can end an entry of any length, an empty one included.
    out.push_back(0xff);
  }
  return out;
}

std::vector<int> Identity() {
  std::vector<int> order(256);
  for (int i = 0; i < 256; ++i) order[i] = i;
  return order;
}

// No glyph keeps its own place in this order, so a parser that copied glyphs in file order would
// fail.
std::vector<int> Reversed() {
  std::vector<int> order(256);
  for (int i = 0; i < 256; ++i) order[i] = 255 - i;
  return order;
}

// What a font of Psf1/Psf2 must give when glyph g stands for character order[g].
Glyphs8x16 Expected(const std::vector<int>& order) {
  // Needs order to name each of the 256 characters once. With Reversed, glyph 0 lands at byte 255
  // * 16 = 4080, and character 0 ends up with glyph 223, the one for the space.
  Bytes font;
  for (int g = 0; g < 256; ++g) PutGlyph(font, g);
  Glyphs8x16 glyphs{};
  for (int g = 0; g < 256; ++g)
    std::copy_n(font.begin() + g * 16, 16, glyphs.begin() + order[g] * 16);
  // Character 0 is a blank, as the space is: away from its own glyph it takes the space's.
  if (order[0] != 0) std::copy_n(glyphs.begin() + 0x20 * 16, 16, glyphs.begin());
  return glyphs;
}

Glyphs8x16 Parse(const Bytes& font) {
  Glyphs8x16 glyphs{};
  std::string error;
  EXPECT_TRUE(ParseConsoleFont(font.data(), font.size(), &glyphs, &error)) << error;
  return glyphs;
}

std::string Refusal(const Bytes& font) {
  Glyphs8x16 glyphs{};
  std::string error;
  EXPECT_FALSE(ParseConsoleFont(font.data(), font.size(), &glyphs, &error));
  EXPECT_EQ(glyphs, Glyphs8x16{}) << "a refused font wrote glyphs";
  return error;
}

// Owns a path in the temporary directory, not an open file: Write creates the file and the
// destructor removes it. The process id in the name keeps test processes running side by side
// apart.
class TempFile {
 public:
  explicit TempFile(const char* name)
      : path_((std::filesystem::temp_directory_path() /
               (std::string("console_font_test_") + std::to_string(getpid()) + "_" + name))
                  .string()) {}
  ~TempFile() { std::remove(path_.c_str()); }
  const std::string& Path() const { return path_; }

  // A failed ASSERT leaves only this method; the calling test runs on. Closing the file flushes
  // it, so a reader that opens the path afterwards finds all the data.
  void Write(const Bytes& data, bool packed) {
    if (packed) {
      gzFile file = gzopen(path_.c_str(), "wb");
      ASSERT_NE(file, nullptr);
      ASSERT_EQ(gzwrite(file, data.data(), static_cast<unsigned>(data.size())),
                static_cast<int>(data.size()));
      gzclose(file);
    } else {
      std::FILE* file = std::fopen(path_.c_str(), "wb");
      ASSERT_NE(file, nullptr);
      std::fwrite(data.data(), 1, data.size(), file);
      std::fclose(file);
    }
  }

 private:
  std::string path_;
};

// The glyphs that the build once took from this font, by their fingerprint: reading the font
// at run time shows the text screen as before, to the byte.
TEST(ConsoleFontTest, TheDefaultFontGivesTheGlyphsAsTheyStand) {
  ASSERT_TRUE(std::filesystem::exists(kDefaultConsoleFont))
      << kDefaultConsoleFont << " is missing: install console-data (scripts/bootstrap)";
  Glyphs8x16 glyphs{};
  std::string error;
  ASSERT_TRUE(ReadConsoleFont(kDefaultConsoleFont, &glyphs, &error)) << error;
  EXPECT_EQ(Fingerprint(glyphs), 0xa46d25bfd5c609bcu);
}

TEST(ConsoleFontTest, GlyphsArePlacedByTheUnicodeTable) {
  EXPECT_EQ(Parse(Psf1(Identity())), Expected(Identity()));
  EXPECT_EQ(Parse(Psf1(Reversed())), Expected(Reversed()));
  EXPECT_EQ(Parse(Psf1(Reversed(), 512)), Expected(Reversed()));
  EXPECT_EQ(Parse(Psf2(Identity())), Expected(Identity()));
  EXPECT_EQ(Parse(Psf2(Reversed())), Expected(Reversed()));
  EXPECT_EQ(Parse(Psf2(Reversed(), 300)), Expected(Reversed()));
}

TEST(ConsoleFontTest, AGlyphAtItsOwnPlaceWinsOverAnEarlierOneForTheSameCharacter) {
  // Glyph 0x41 stands for 'B'; glyph 0x42 for 'B' and 'A'.
  Bytes font = Psf2(Identity());
  // Drops the Unicode table and keeps the 32-byte header and 256 glyphs of 16 bytes, 4128 in all;
  // the loop then appends the altered table.
  font.resize(32 + 256 * 16);
  for (int g = 0; g < 256; ++g) {
    std::string entry = g == 0x41   ? "B"
                        : g == 0x42 ? "BA"
                                    : Cp437ToUtf8(static_cast<std::uint8_t>(g));
    font.insert(font.end(), entry.begin(), entry.end());
    font.push_back(0xff);
  }
  // 'A' is found at glyph 0x42; 'B' keeps its own glyph, not the earlier 0x41.
  Glyphs8x16 expected = Expected(Identity());
  std::copy_n(expected.begin() + 0x42 * 16, 16, expected.begin() + 0x41 * 16);
  EXPECT_EQ(Parse(font), expected);
}

TEST(ConsoleFontTest, MalformedFontsAreRefusedWithTheReason) {
  const Bytes psf1 = Psf1(Identity());
  const Bytes psf2 = Psf2(Identity());
  auto cut = [](const Bytes& font, std::size_t size) {
    return Bytes(font.begin(), font.begin() + size);
  };
  // Takes the font by value, so psf1 and psf2 stay whole for the other cases.
  auto with = [](Bytes font, std::size_t at, std::uint8_t value) {
    font[at] = value;
    return font;
  };
  std::vector<int> no_cent_sign = Identity();
  no_cent_sign[0x9b] = 0x41;  // the cent sign's glyph says 'A' instead
  struct Case {
    const char* name;
    Bytes font;
    const char* reason;
  };
  // 0x40 in byte 9 makes the header size 32 + 0x4000 = 16416, past the end; 0x10 in byte 19 makes
  // the count 0x10000000 + 256 = 268435712. The PSF 2 table starts at 32 + 4096 = 4128, so U+263A
  // occupies bytes 4130 to 4132: cutting at 4131 leaves its first byte alone, 0x41 at 4131 is no
  // continuation byte, and 0x80 at 4130 is no lead byte.
  const Case cases[] = {
      {"empty", {}, "not a PSF font"},
      {"wrong magic", with(psf1, 1, 0x05), "not a PSF font"},
      {"a PNG", {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a}, "not a PSF font"},
      {"PSF 1 header cut", cut(psf1, 3), "the PSF 1 header is cut short"},
      {"PSF 2 header cut", cut(psf2, 31), "the PSF 2 header is cut short"},
      {"8x8 PSF 1", with(psf1, 3, 8), "the glyphs are 8x8 pixels, not 8x16"},
      {"9x16 PSF 2", Psf2(Identity(), 256, 9, 16),
       "the glyphs are 9x16 pixels in 32 bytes, not 8x16 in 16"},
      {"PSF 2 header past the end", with(psf2, 9, 0x40),
       "the PSF 2 header gives a size of 16416 bytes"},
      {"PSF 2 header too small", with(psf2, 8, 16), "the PSF 2 header gives a size of 16 bytes"},
      {"too few glyphs", Psf2(Identity(), 255), "the font has 255 glyphs, not 256"},
      {"a count past any size", with(psf2, 19, 0x10), "the font claims 268435712 glyphs"},
      {"glyphs cut", cut(psf1, 4 + 4000),
       "the glyphs are cut short: 4096 bytes are due, 4000 are there"},
      {"no table (PSF 1)", with(psf1, 2, 0x00),
       "the font has no Unicode table to place its glyphs by"},
      {"no table (PSF 2)", with(psf2, 12, 0x00),
       "the font has no Unicode table to place its glyphs by"},
      {"PSF 1 table cut", cut(psf1, psf1.size() - 1), "the Unicode table is cut short"},
      {"PSF 2 table cut", cut(psf2, psf2.size() - 1), "the Unicode table is cut short"},
      // Glyph 0's entry is " \xff", glyph 1's the three bytes of U+263A, then 0xff.
      {"PSF 2 table cut inside a character", cut(psf2, 32 + 4096 + 3),
       "the Unicode table is cut short"},
      {"PSF 2 table not UTF-8", with(psf2, 32 + 4096 + 3, 0x41),
       "the Unicode table holds a byte that is not UTF-8"},
      {"PSF 2 table with a stray continuation", with(psf2, 32 + 4096 + 2, 0x80),
       "the Unicode table holds a byte that is not UTF-8"},
      {"a character missing", Psf1(no_cent_sign),
       "no glyph for U+00A2 (code page 437 character 0x9B)"},
      {"the table of another code page", Psf2(std::vector<int>(256, 0x41)),
       "no glyph for U+0020 (code page 437 character 0x00)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Refusal(c.font), c.reason);
  }
}

TEST(ConsoleFontTest, FilesAreReadPackedOrPlain) {
  for (bool packed : {true, false}) {
    SCOPED_TRACE(packed ? "packed" : "plain");
    TempFile file("font.psf");
    file.Write(Psf2(Reversed()), packed);
    Glyphs8x16 glyphs{};
    std::string error;
    EXPECT_TRUE(ReadConsoleFont(file.Path(), &glyphs, &error)) << error;
    EXPECT_EQ(glyphs, Expected(Reversed()));
  }
}

TEST(ConsoleFontTest, FilesThatAreNoFontAreRefused) {
  Glyphs8x16 glyphs{};
  std::string error;
  EXPECT_FALSE(ReadConsoleFont("/nonexistent/font.psf.gz", &glyphs, &error));
  EXPECT_EQ(error, "No such file or directory");
  // Linux lets a directory be opened for reading and fails only the read, so checking the open
  // alone would not catch this.
  EXPECT_FALSE(ReadConsoleFont(std::filesystem::temp_directory_path().string(), &glyphs, &error));
  EXPECT_EQ(error, "Is a directory");

  TempFile cut("cut.psf.gz");
  Bytes packed;
  {
    TempFile whole("whole.psf.gz");
    whole.Write(Psf1(Identity()), true);
    std::FILE* f = std::fopen(whole.Path().c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // The unpacked font is 4 + 4096 + 256 * 10 = 6660 bytes, so one read takes in the whole packed
    // file.
    std::uint8_t buffer[65536];
    packed.assign(buffer, buffer + std::fread(buffer, 1, sizeof buffer, f));
    std::fclose(f);
  }
  packed.resize(packed.size() / 2);
  // These bytes are gzip data already; packing them again would wrap the cut stream in an intact
  // one.
  cut.Write(packed, false);
  EXPECT_FALSE(ReadConsoleFont(cut.Path(), &glyphs, &error));
  EXPECT_EQ(error, "unexpected end of file");

  TempFile large("large.psf");
  // 2 MiB of one repeated byte pack very small, so the limit has to apply to the unpacked size.
  // The data has no PSF magic either, yet the size is the reason given.
  large.Write(Bytes(2 << 20, 0x36), true);
  EXPECT_FALSE(ReadConsoleFont(large.Path(), &glyphs, &error));
  EXPECT_EQ(error, "larger than any console font");
}

TEST(ConsoleFontTest, WithoutTheFontTheTextScreenKeepsItsDoubledGlyphs) {
  Glyphs8x16 doubled = DoubledGlyphs8x8();
  // Rows 0 and 1 come from row 0 of the 8x8 glyph, rows 14 and 15 from its row 7.
  for (int row = 0; row < 16; ++row) EXPECT_EQ(doubled['A' * 16 + row], kGlyphs['A' * 8 + row / 2]);

  std::FILE* err = std::tmpfile();
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(TextScreenGlyphs("/nonexistent/font.psf.gz", err), doubled);
  // A stream just written to must be repositioned before it may be read.
  std::rewind(err);
  char said[256] = {};
  std::string text(said, std::fread(said, 1, sizeof said - 1, err));
  std::fclose(err);
  EXPECT_EQ(text,
            "quorvinta: /nonexistent/font.psf.gz: No such file or directory; the text screen keeps "
            "its 8x8 glyphs\n");
}

TEST(ConsoleFontTest, TheDefaultFontIsTakenWhenNoneIsNamed) {
  Glyphs8x16 glyphs{};
  std::string error;
  ASSERT_TRUE(ReadConsoleFont(kDefaultConsoleFont, &glyphs, &error)) << error;
  // The cast gives the list one element type; with a bare nullptr the loop would not compile.
  for (const char* path : {static_cast<const char*>(nullptr), ""}) {
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(TextScreenGlyphs(path, err), glyphs);
    EXPECT_EQ(std::ftell(err), 0);
    std::fclose(err);
  }
}

}  // namespace
}  // namespace qv
