#include "screen/line_entry.h"

namespace qv {
namespace {

constexpr int kBackspace = 8;
constexpr int kEnter = 13;
constexpr int kEscape = 27;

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
    int key = kNoKey;
    while (key == kNoKey) key = p.ReadKeyCode();
    if (key == kEnter || key == kKeyShiftEnter || key == kKeyCtrlEnter) {
      // Shift still held after a capital letter must not keep the field open.
      return text;
    } else if (key > 0xFF) {
      // The arrows and the function keys type nothing, so they neither change the text nor
      // beep as a full field does.
      continue;
    } else if (key == kBackspace) {
      if (!text.empty()) text.pop_back();
    } else if (key == kEscape) {
      return {};
    } else if (text.size() >= limit) {
      p.Beep();
    } else {
      text += static_cast<char>(key);
    }
  }
}

}  // namespace qv
