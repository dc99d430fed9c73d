#pragma once
// The 8x16 glyphs of the window's text screen, read from a console font when it is first shown:
// a PSF 1 or PSF 2 font (gzip-packed or not) whose Unicode table places its glyphs at the code
// page 437 positions. Plain code apart from reading the file, so that it can be tested alone.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace qv {

// 256 glyphs in code page 437 order, 16 rows of a byte each, top row first.
using Glyphs8x16 = std::array<std::uint8_t, 256 * 16>;

// The font the window reads unless QV_CONSOLE_FONT names another (Debian's console-data).
inline constexpr const char* kDefaultConsoleFont = "/usr/share/consolefonts/default8x16.psf.gz";

// The glyphs of the unpacked font in `data`; false with the reason in `error` for anything but
// a font of 8x16 glyphs that has every code page 437 character (`glyphs` is then left alone).
bool ParseConsoleFont(const std::uint8_t* data, std::size_t size, Glyphs8x16* glyphs,
                      std::string* error);

// The same for the font in the file at `path`, gzip-packed or plain.
bool ReadConsoleFont(const std::string& path, Glyphs8x16* glyphs, std::string* error);

// The platform's 8x8 glyphs with every row doubled: the text screen as the frame draws it.
Glyphs8x16 DoubledGlyphs8x8();

// The glyphs of the font at `path` (kDefaultConsoleFont when null or empty); without it, the
// doubled 8x8 ones, after one line on `err` naming the file and the reason.
Glyphs8x16 TextScreenGlyphs(const char* path, std::FILE* err);

}  // namespace qv
