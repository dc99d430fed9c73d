#include "game/aids_file.h"

namespace qv {
namespace {

// Takes one line off the front of `text`, its end CR LF, LF or the end of the text.
std::string_view TakeLine(std::string_view& text) {
  const std::size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

bool ParseAidsFile(std::string_view text) {
  if (TakeLine(text) != kAidsHeader) return false;
  const std::string_view state = TakeLine(text);
  return state == "AIDS ON" && text.empty();
}

std::string FormatAidsFile(bool on) {
  return std::string(kAidsHeader) + "\r\n" + (on ? "AIDS ON" : "AIDS OFF") + "\r\n";
}

}  // namespace qv
