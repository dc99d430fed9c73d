# Turns the 8x8 code page 437 font that Debian's libsdl2-gfx-dev ships as C data into a source
# file of ours. Called at build time with -DIN=<header> -DOUT=<source>.
file(READ "${IN}" text)
string(FIND "${text}" "gfxPrimitivesFontdata" start)
if(start EQUAL -1)
  message(FATAL_ERROR "no font data in ${IN}")
endif()
string(SUBSTRING "${text}" ${start} -1 text)
# Drop the C comments (they hold the bit pictures and the character names) before taking numbers.
string(REGEX REPLACE "/\\*[^*]*\\*+([^/*][^*]*\\*+)*/" "" text "${text}")
string(REGEX MATCHALL "0x[0-9a-fA-F][0-9a-fA-F]" bytes "${text}")
list(LENGTH bytes count)
if(NOT count EQUAL 2048)
  message(FATAL_ERROR "expected 2048 font bytes in ${IN}, found ${count}")
endif()
list(JOIN bytes "," joined)
file(WRITE "${OUT}.tmp" "// Generated at build time from ${IN} (zlib licence); do not edit.\n#include <cstdint>\nnamespace qv {\nextern const std::uint8_t kGlyphs[2048];\nconst std::uint8_t kGlyphs[2048] = {${joined}};\n}  // namespace qv\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
