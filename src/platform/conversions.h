#pragma once
// The fixed text forms of numbers that the game's texts, files and drawing strings rely on.

#include <string>
#include <string_view>

namespace qv {

// Nearest integer, halves to the even neighbour (89.5 -> 90, 90.5 -> 90, -52.5 -> -52); values
// beyond the range of long give its limits, a NaN 0.
long RoundHalfEven(double value);

// An integer as text: a leading blank when not negative (2 -> " 2", -2 -> "-2").
std::string IntToText(long value);

// A number as text in the same form, reals with up to seven significant digits and no leading
// zero before the point (0.5 -> " .5", -2.25 -> "-2.25").
std::string NumberToText(double value);

// The printed form of a number: NumberToText plus one trailing blank (5 -> " 5 ", -12 -> "-12 ").
std::string PrintedNumber(double value);

// Reads an optional sign, digits, a decimal fraction and an exponent (E or D, "1e5", "2.5D-1"),
// skipping blanks anywhere, and stops at the first other character; 0 when there is no number
// (" 2" -> 2, "" -> 0, "12ab" -> 12). An exponent too large gives infinity, never a NaN.
double TextToNumber(std::string_view text);

// Removes trailing blanks (character 32) only; tabs and other characters stay.
std::string TrimTrailingBlanks(std::string_view text);

}  // namespace qv
