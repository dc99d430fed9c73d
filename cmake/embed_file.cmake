# Turns a file into a byte array of a source file. Called at build time with -DIN=<file>
# -DOUT=<source> -DNAME=<array>; the array's size is NAME followed by "Size".
file(READ "${IN}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
file(WRITE "${OUT}.tmp" "// Generated at build time from ${IN}; do not edit.\n#include <cstddef>\n#include <cstdint>\nnamespace qv {\nextern const std::uint8_t ${NAME}[];\nextern const std::size_t ${NAME}Size;\nconst std::uint8_t ${NAME}[] = {${bytes}};\nconst std::size_t ${NAME}Size = sizeof ${NAME};\n}  // namespace qv\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
