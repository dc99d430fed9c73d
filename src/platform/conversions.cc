#include "platform/conversions.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace qv {

long RoundHalfEven(double value) {
  // nearbyint follows the default rounding mode, which is to nearest with ties to even.
  const double rounded = std::nearbyint(value);
  // Converting a value beyond the range of long is undefined: such values saturate, a NaN
  // gives 0.
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (rounded >= kLimit) return std::numeric_limits<long>::max();
  if (rounded < -kLimit) return std::numeric_limits<long>::min();
  if (std::isnan(rounded)) return 0;
  return static_cast<long>(rounded);
}

std::string IntToText(long value) {
  std::string digits = std::to_string(value);
  return value < 0 ? digits : " " + digits;
}

std::string NumberToText(double value) {
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) {
    return IntToText(static_cast<long>(value));
  }
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.7G", std::fabs(value));
  std::string text = buffer;
  if (text.rfind("0.", 0) == 0) text.erase(0, 1);
  return (value < 0 ? "-" : " ") + text;
}

std::string PrintedNumber(double value) { return NumberToText(value) + " "; }

double TextToNumber(std::string_view text) {
  size_t i = 0;
  auto skip_blanks = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  };
  skip_blanks();
  double sign = 1;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') sign = -1;
    ++i;
  }
  double value = 0;
  double scale = 0;  // 0 before the decimal point, then the place value of the next digit
  for (;; ++i) {
    skip_blanks();
    if (i >= text.size()) break;
    char c = text[i];
    if (c >= '0' && c <= '9') {
      if (scale == 0) {
        value = value * 10 + (c - '0');
      } else {
        value += (c - '0') * scale;
        scale /= 10;
      }
    } else if (c == '.' && scale == 0) {
      scale = 0.1;
    } else {
      break;
    }
  }
  // An exponent, as BASIC writes one: E or D, an optional sign and digits ("1e5" is 100000).
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
    ++i;
    skip_blanks();
    int exponent_sign = 1;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      if (text[i] == '-') exponent_sign = -1;
      ++i;
    }
    // Beyond a few hundred every exponent gives 0 or infinity; the count stops before it could
    // overflow.
    int exponent = 0;
    for (;; ++i) {
      skip_blanks();
      if (i >= text.size() || text[i] < '0' || text[i] > '9') break;
      if (exponent < 10000) exponent = exponent * 10 + (text[i] - '0');
    }
    // A zero stays zero whatever the exponent, rather than becoming 0 times infinity; a negative
    // exponent divides, so that "25e-1" is exactly the 2.5 that "2.5" is.
    if (value != 0) {
      const double power = std::pow(10.0, exponent);
      value = exponent_sign > 0 ? value * power : value / power;
    }
  }
  return sign * value;
}

std::string TrimTrailingBlanks(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return std::string(text.substr(0, end));
}

}  // namespace qv
