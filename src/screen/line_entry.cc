#include "screen/line_entry.h"

namespace qv {
namespace {

constexpr char kBackspace = 8;
constexpr char kEnter = 13;
constexpr char kEscape = 27;

}  // namespace

std::string LineEntry(Platform& platform, int max_length, std::string_view prompt) {
  Platform& p = platform;
  const std::size_t limit = max_length > 0 ? static_cast<std::size_t>(max_length) : 0;
  // Keys typed on the screens before, where nothing read them, are not this field's text.
  p.FlushKeys();
  p.SetTextColor(15);
  p.PrintText(prompt);
  std::string text;
  const int row = p.CursorRow();
  const int column = p.CursorColumn();
  p.PrintText(std::string(limit, ' '));
  p.LocateText(row, column);
  for (;;) {
    // One blank more than the text can hold, so the block left behind by a longer text goes too.
    p.LocateText(row, column);
    p.PrintText(std::string(limit + 1, ' '));
    p.LocateText(row, column);
    p.PrintText(text + kBlockCursor);
    std::string key;
    while (key.empty()) key = p.ReadKey();
    if (key.size() == 1 && key[0] == kBackspace) {
      if (!text.empty()) text.pop_back();
    } else if (key.size() == 1 && key[0] == kEnter) {
      return text;
    } else if (key.size() == 1 && key[0] == kEscape) {
      return {};
    } else if (text.size() >= limit) {
      p.Beep();
    } else {
      text += key;
    }
  }
}

}  // namespace qv
