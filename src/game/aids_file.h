#pragma once
// QUORVINT.AID, the playing aids' switch kept between runs: a header line and "AIDS ON" or
// "AIDS OFF". Pure functions of the text; the options menu writes it and start-up reads it.

#include <string>
#include <string_view>

namespace qv {

inline constexpr const char* kAidsFile = "QUORVINT.AID";
inline constexpr std::string_view kAidsHeader = "QUORVINT.AID 1";

// True only for the header and "AIDS ON", each line ended by CR LF or LF (the last may lack it);
// any other text, a damaged or foreign file included, reads as off.
bool ParseAidsFile(std::string_view text);
// The text that ParseAidsFile reads back as `on`.
std::string FormatAidsFile(bool on);

}  // namespace qv
