#pragma once
// What the secrets of remote play need of the machine: the system's random source, and small
// files that only the user may read, written whole or not at all.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qv {

// Fills `bytes` from the operating system's random source; false when it cannot.
bool SystemRandomBytes(std::span<std::uint8_t> bytes);

// `text` as the file `name`, mode 0600 from its making, through a temporary file renamed over it,
// so that the file holds the old text or the new and nobody else can read either. False with
// nothing changed when it cannot be written.
bool WritePrivateFile(const std::string& name, std::string_view text);
// The file's bytes when it is there, is a regular file and holds at most `limit` bytes; nothing
// otherwise, without a word: a missing file is no error here.
std::optional<std::string> ReadSmallFile(const std::string& name, std::size_t limit);
// Removes the file if it is there.
void RemoveFileIfThere(const std::string& name);

}  // namespace qv
