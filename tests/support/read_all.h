#pragma once
// The whole of a file as bytes, for the tests that compare what the program wrote. A file that
// cannot be opened reads as empty: the comparison that follows then says what was missing.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace qv {

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace qv
