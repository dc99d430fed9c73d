#pragma once
// The built-in texts of the help window: the eleven topic names and the pages behind them.

#include <span>
#include <string_view>

namespace qv {

inline constexpr int kHelpTopics = 11;
// The most lines a page shows: rows 12, 14, ..., 38 of the window.
inline constexpr int kHelpPageRows = 14;

// The name of topic 1..11 as the menu lists it.
std::string_view HelpTopicName(int topic);

// The lines of the page of topic 1..11, without the empty line that ends it; topic 1 (back to
// the game) has none. A line of one blank is an empty row inside a page.
std::span<const std::string_view> HelpPage(int topic);

}  // namespace qv
