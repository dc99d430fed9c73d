#include "platform/sdl/console_font.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/cp437.h"
#include "platform/text.h"

namespace qv {
namespace {

constexpr int kRows = 16;
// Far more than any console font of 8x16 glyphs (512 glyphs and a full Unicode table are some
// 20 KB): a file larger than this is not one, and is not read to its end.
constexpr std::size_t kMostFontBytes = 1 << 20;
// A PSF 2 font may hold any number of glyphs; more than this many of 16 bytes cannot fit in
// kMostFontBytes, so the count is refused before any arithmetic can overflow.
constexpr std::uint32_t kMostGlyphs = kMostFontBytes / kRows;

std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

bool Fail(std::string* error, std::string why) {
  *error = std::move(why);
  return false;
}

// The layout of a font once its header has been read: where the glyphs and the table lie.
struct Layout {
  bool psf2 = false;
  std::size_t glyphs_at = 0;
  std::uint32_t count = 0;
  bool has_table = false;
};

bool ReadHeader(const std::uint8_t* data, std::size_t size, Layout* layout, std::string* error) {
  if (size >= 4 && data[0] == 0x72 && data[1] == 0xb5 && data[2] == 0x4a && data[3] == 0x86) {
    if (size < 32) return Fail(error, "the PSF 2 header is cut short");
    const std::uint32_t header_size = Le32(data + 8), flags = Le32(data + 12),
                        length = Le32(data + 16), char_size = Le32(data + 20),
                        height = Le32(data + 24), width = Le32(data + 28);
    if (header_size < 32 || header_size > size) {
      return Fail(error,
                  "the PSF 2 header gives a size of " + std::to_string(header_size) + " bytes");
    }
    if (width != 8 || height != kRows || char_size != kRows) {
      return Fail(error, "the glyphs are " + std::to_string(width) + "x" + std::to_string(height) +
                             " pixels in " + std::to_string(char_size) + " bytes, not 8x16 in 16");
    }
    if (length > kMostGlyphs) {
      return Fail(error, "the font claims " + std::to_string(length) + " glyphs");
    }
    layout->psf2 = true;
    layout->glyphs_at = header_size;
    layout->count = length;
    layout->has_table = (flags & 0x01) != 0;
    return true;
  }
  if (size >= 2 && data[0] == 0x36 && data[1] == 0x04) {
    if (size < 4) return Fail(error, "the PSF 1 header is cut short");
    const std::uint8_t mode = data[2], char_size = data[3];
    if (char_size != kRows) {
      return Fail(error, "the glyphs are 8x" + std::to_string(char_size) + " pixels, not 8x16");
    }
    layout->glyphs_at = 4;
    layout->count = (mode & 0x01) ? 512 : 256;
    // 0x02: a Unicode table; 0x04: one that also holds sequences.
    layout->has_table = (mode & 0x06) != 0;
    return true;
  }
  return Fail(error, "not a PSF font");
}

// The code points of one glyph's entry, read from `at` up to its terminator (sequences of
// several code points, which follow a separator, draw nothing on a cell and are skipped).
class TableReader {
 public:
  TableReader(const std::uint8_t* data, std::size_t size, std::size_t at, bool psf2)
      : data_(data), size_(size), at_(at), psf2_(psf2) {}

  bool ReadEntry(std::vector<char32_t>* codes, std::string* error) {
    codes->clear();
    bool in_sequences = false;
    for (;;) {
      char32_t code = 0;
      bool separator = false;
      bool end = false;
      if (!(psf2_ ? NextUtf8(&code, &separator, &end, error)
                  : NextUcs2(&code, &separator, &end, error))) {
        return false;
      }
      if (end) return true;
      if (separator) {
        in_sequences = true;
      } else if (!in_sequences) {
        codes->push_back(code);
      }
    }
  }

 private:
  bool NextUcs2(char32_t* code, bool* separator, bool* end, std::string* error) {
    if (size_ - at_ < 2) return Fail(error, "the Unicode table is cut short");
    const char32_t word = static_cast<char32_t>(data_[at_] | data_[at_ + 1] << 8);
    at_ += 2;
    *end = word == 0xffff;
    *separator = word == 0xfffe;
    *code = word;
    return true;
  }

  bool NextUtf8(char32_t* code, bool* separator, bool* end, std::string* error) {
    if (at_ >= size_) return Fail(error, "the Unicode table is cut short");
    const std::uint8_t lead = data_[at_++];
    *end = lead == 0xff;
    *separator = lead == 0xfe;
    if (*end || *separator) return true;
    int more = 0;
    char32_t value = 0;
    if (lead < 0x80) {
      value = lead;
    } else if ((lead & 0xe0) == 0xc0) {
      more = 1;
      value = lead & 0x1f;
    } else if ((lead & 0xf0) == 0xe0) {
      more = 2;
      value = lead & 0x0f;
    } else if ((lead & 0xf8) == 0xf0) {
      more = 3;
      value = lead & 0x07;
    } else {
      return Fail(error, "the Unicode table holds a byte that is not UTF-8");
    }
    for (int i = 0; i < more; ++i) {
      if (at_ >= size_) return Fail(error, "the Unicode table is cut short");
      const std::uint8_t next = data_[at_++];
      if ((next & 0xc0) != 0x80) {
        return Fail(error, "the Unicode table holds a byte that is not UTF-8");
      }
      value = value << 6 | (next & 0x3f);
    }
    *code = value;
    return true;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_;
  bool psf2_;
};

std::string Hex(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
  return text;
}

}  // namespace

bool ParseConsoleFont(const std::uint8_t* data, std::size_t size, Glyphs8x16* glyphs,
                      std::string* error) {
  Layout layout;
  if (!ReadHeader(data, size, &layout, error)) return false;
  if (layout.count < 256) {
    return Fail(error, "the font has " + std::to_string(layout.count) + " glyphs, not 256");
  }
  const std::size_t glyph_bytes = static_cast<std::size_t>(layout.count) * kRows;
  if (size - layout.glyphs_at < glyph_bytes) {
    return Fail(error, "the glyphs are cut short: " + std::to_string(glyph_bytes) +
                           " bytes are due, " + std::to_string(size - layout.glyphs_at) +
                           " are there");
  }
  if (!layout.has_table) {
    return Fail(error, "the font has no Unicode table to place its glyphs by");
  }

  // The code page's characters by code point (two of them, 0 and the space, share one).
  std::array<std::pair<char32_t, int>, 256> wanted;
  for (int ch = 0; ch < 256; ++ch) wanted[ch] = {Cp437ToUnicode(static_cast<std::uint8_t>(ch)), ch};
  std::sort(wanted.begin(), wanted.end());

  // Each character takes the glyph at its own position when that glyph stands for it (a font in
  // code page 437 order is then taken as it is, even where two glyphs share a character), and
  // the first glyph that does otherwise.
  constexpr std::uint32_t kNone = UINT32_MAX;
  std::array<std::uint32_t, 256> chosen;
  chosen.fill(kNone);
  TableReader table(data, size, layout.glyphs_at + glyph_bytes, layout.psf2);
  std::vector<char32_t> codes;
  for (std::uint32_t glyph = 0; glyph < layout.count; ++glyph) {
    if (!table.ReadEntry(&codes, error)) return false;
    for (char32_t code : codes) {
      auto [first, last] =
          std::equal_range(wanted.begin(), wanted.end(), std::pair<char32_t, int>{code, 0},
                           [](const auto& a, const auto& b) { return a.first < b.first; });
      for (auto it = first; it != last; ++it) {
        const int ch = it->second;
        if (chosen[ch] == kNone || glyph == static_cast<std::uint32_t>(ch)) chosen[ch] = glyph;
      }
    }
  }

  // Nothing is written to `glyphs` unless every character has its glyph.
  for (int ch = 0; ch < 256; ++ch) {
    if (chosen[ch] == kNone) {
      return Fail(error, "no glyph for U+" + Hex(Cp437ToUnicode(static_cast<std::uint8_t>(ch)), 4) +
                             " (code page 437 character 0x" +
                             Hex(static_cast<std::uint32_t>(ch), 2) + ")");
    }
  }
  const std::uint8_t* font_glyphs = data + layout.glyphs_at;
  for (int ch = 0; ch < 256; ++ch) {
    std::memcpy(glyphs->data() + ch * kRows,
                font_glyphs + static_cast<std::size_t>(chosen[ch]) * kRows, kRows);
  }
  return true;
}

bool ReadConsoleFont(const std::string& path, Glyphs8x16* glyphs, std::string* error) {
  errno = 0;
  gzFile file = gzopen(path.c_str(), "rb");
  if (!file) return Fail(error, errno ? std::strerror(errno) : "cannot be opened");
  std::vector<std::uint8_t> data;
  std::uint8_t buffer[16384];
  bool too_large = false;
  int got = 0;
  while ((got = gzread(file, buffer, sizeof buffer)) > 0) {
    if (data.size() + static_cast<std::size_t>(got) > kMostFontBytes) {
      too_large = true;
      break;
    }
    data.insert(data.end(), buffer, buffer + got);
  }
  int code = Z_OK;
  const char* message = gzerror(file, &code);
  std::string failure;
  if (too_large) {
    failure = "larger than any console font";
  } else if (got < 0 || code != Z_OK) {
    failure = code == Z_ERRNO ? std::strerror(errno) : message;
    // zlib puts the path before its own messages; the caller names the file already.
    const std::string prefix = path + ": ";
    if (failure.compare(0, prefix.size(), prefix) == 0) failure.erase(0, prefix.size());
  }
  gzclose(file);
  if (!failure.empty()) return Fail(error, failure);
  return ParseConsoleFont(data.data(), data.size(), glyphs, error);
}

Glyphs8x16 DoubledGlyphs8x8() {
  Glyphs8x16 glyphs;
  for (std::size_t row = 0; row < glyphs.size(); ++row) {
    glyphs[row] = kGlyphs[row / kRows * 8 + row % kRows / 2];
  }
  return glyphs;
}

Glyphs8x16 TextScreenGlyphs(const char* path, std::FILE* err) {
  const std::string file = path && *path ? path : kDefaultConsoleFont;
  Glyphs8x16 glyphs;
  std::string error;
  if (ReadConsoleFont(file, &glyphs, &error)) return glyphs;
  std::fprintf(err, "quorvinta: %s: %s; the text screen keeps its 8x8 glyphs\n", file.c_str(),
               error.c_str());
  return DoubledGlyphs8x8();
}

}  // namespace qv
