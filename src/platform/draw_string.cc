/*
 * Runs a string of drawing commands on the framebuffer: color, angle, and relative or absolute
 * moves of the pen. A loop takes one command letter at a time, its handler reads the arguments
 * from the text or from the values passed in, and the moves all end in one place that draws the
 * line and sets the pen. Pen, color and rotation live in the caller's objects and so carry over to
 * the next string. What ran before a malformed command stays drawn.
 */
#include "platform/draw_string.h"

#include <cctype>
#include <cmath>
#include <numbers>
#include <optional>

#include "platform/conversions.h"

namespace qv {
namespace {

// Returned at the first command that cannot be read; 0 means the string ran to its end.
constexpr int kMalformed = 5;

class Interpreter {
 public:
  Interpreter(Framebuffer& screen, PenRotation& rotation, std::string_view text,
              std::span<const double> values)
      : screen_(screen), rotation_(rotation), text_(text), values_(values) {}

  int Run() {
    for (;;) {
      SkipBlanks();
      if (pos_ >= text_.size()) return 0;
      char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text_[pos_++])));
      // Semicolons between commands do nothing; the one right after a "=" value is already taken
      // by ReadNumber.
      if (c == ';') continue;
      if (!Command(c)) return kMalformed;
    }
  }

 private:
  struct Number {
    long value = 0;
    bool signed_ = false;  // written with "+" or "-"
  };

  void SkipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }

  char Peek() {
    SkipBlanks();
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }

  // A number: an optional sign and up to four digits, blanks allowed anywhere in it; or "="
  // with the next value passed in.
  std::optional<Number> ReadNumber() {
    Number n;
    char c = Peek();
    if (c == '=') {
      ++pos_;
      if (next_value_ >= values_.size()) return std::nullopt;
      double value = values_[next_value_++];
      // Arguments are 16-bit numbers; a larger value would also make a line of millions of
      // pixels.
      if (!(value >= -32768.5 && value < 32767.5)) return std::nullopt;
      // The test above passes only what rounds into 16 bits: -32768.5 goes to the even -32768,
      // while 32767.5 would give 32768. A NaN fails it too. signed_ stays false, so "M=" with a
      // negative value is still an absolute move.
      n.value = RoundHalfEven(value);
      if (Peek() == ';') ++pos_;
      return n;
    }
    bool negative = false;
    if (c == '+' || c == '-') {
      negative = c == '-';
      n.signed_ = true;
      ++pos_;
    }
    int digits = 0;
    // Peek skips blanks before each digit, so "1 2" reads as 12.
    while (std::isdigit(static_cast<unsigned char>(Peek()))) {
      if (++digits > 4) return std::nullopt;
      n.value = n.value * 10 + (text_[pos_++] - '0');
    }
    if (digits == 0) return std::nullopt;
    if (negative) n.value = -n.value;
    return n;
  }

  // The argument of a move: absent (the next thing is a letter, ";" or the end) means 1.
  std::optional<long> MoveCount() {
    char c = Peek();
    if (c == '\0' || c == ';' || std::isalpha(static_cast<unsigned char>(c))) return 1;
    auto n = ReadNumber();
    if (!n) return std::nullopt;
    return n->value;
  }

  bool Command(char c) {
    switch (c) {
      case 'B':
        // Lasts until the next move, not just the next command: in "BC4R5" the color change leaves
        // it set and R5 draws nothing.
        blank_ = true;
        return true;
      case 'N':
        no_update_ = true;
        return true;
      case 'C': {
        auto n = ReadNumber();
        if (!n || n->value < 0 || n->value > 15) return false;
        screen_.SetColor(static_cast<int>(n->value));
        return true;
      }
      case 'T': {
        if (std::toupper(static_cast<unsigned char>(Peek())) != 'A') return false;
        ++pos_;
        auto n = ReadNumber();
        if (!n || n->value < -360 || n->value > 360) return false;
        // Brings negative angles to the equal positive one: -90 becomes 270.
        SetAngle(n->value < 0 ? n->value + 360 : n->value);
        return true;
      }
      case 'M':
        return MoveTo();
      case 'U':
      case 'D':
      case 'L':
      case 'R':
      case 'E':
      case 'F':
      case 'G':
      case 'H': {
        auto n = MoveCount();
        if (!n) return false;
        static constexpr struct {
          char letter;
          int dx, dy;
        } kDirections[] = {{'U', 0, -1}, {'D', 0, 1}, {'L', -1, 0}, {'R', 1, 0},
                           {'E', 1, -1}, {'F', 1, 1}, {'G', -1, 1}, {'H', -1, -1}};
        for (const auto& d : kDirections) {
          // A negative count turns the move round: U-5 gives dy = -1 * -5 = 5, five pixels down.
          if (d.letter == c) MoveBy(d.dx * *n, d.dy * *n);
        }
        return true;
      }
      default:
        return false;
    }
  }

  void SetAngle(long degrees) {
    double radians = static_cast<double>(degrees) * std::numbers::pi / 180.0;
    rotation_.active = true;
    rotation_.cos = std::cos(radians);
    rotation_.sin = std::sin(radians);
    rotation_.aspect = screen_.aspect();
  }

  bool MoveTo() {
    auto x = ReadNumber();
    if (!x || Peek() != ',') return false;
    ++pos_;
    auto y = ReadNumber();
    if (!y) return false;
    // The sign of x alone decides: "M+5,3" is relative, "M5,+3" goes to the point 5,3.
    if (x->signed_) {
      MoveBy(x->value, y->value);
    } else {
      // An absolute point is the centre of its pixel, neither scaled nor rotated.
      Finish(x->value * Framebuffer::kPenUnit + Framebuffer::kPenUnit / 2,
             y->value * Framebuffer::kPenUnit + Framebuffer::kPenUnit / 2);
    }
    return true;
  }

  void MoveBy(long dx, long dy) {
    long ux = dx * Framebuffer::kPenUnit, uy = dy * Framebuffer::kPenUnit;
    if (rotation_.active) {
      const double a = rotation_.aspect;
      // Positive angles turn counterclockwise, as y grows downward. With an aspect of 1, U10 after
      // TA90 has dx 0 and dy -10, so rx is -10 and ry 0: ten pixels left.
      double rx = dx * rotation_.cos + dy * rotation_.sin / a;
      double ry = dy * rotation_.cos - dx * rotation_.sin * a;
      ux = RoundHalfEven(rx * Framebuffer::kPenUnit);
      uy = RoundHalfEven(ry * Framebuffer::kPenUnit);
    }
    Finish(screen_.pen_x() + ux, screen_.pen_y() + uy);
  }

  // With a pen unit of 4, position -1 gives -((1 + 3) / 4) = -1, where plain division would give
  // pixel 0.
  static int PixelOf(long units) {
    // Rounds down also for negative positions.
    return static_cast<int>(units >= 0
                                ? units / Framebuffer::kPenUnit
                                : -((-units + Framebuffer::kPenUnit - 1) / Framebuffer::kPenUnit));
  }

  void Finish(long new_x, long new_y) {
    if (!blank_) {
      screen_.DrawLine(PixelOf(screen_.pen_x()), PixelOf(screen_.pen_y()), PixelOf(new_x),
                       PixelOf(new_y), screen_.color());
    }
    // The pen is set in pen units, not pixels, so fractions from rotated moves are not dropped
    // between lines.
    if (!no_update_) screen_.SetPen(new_x, new_y);
    // Both prefixes serve one move only, whether it drew or not.
    blank_ = no_update_ = false;
  }

  Framebuffer& screen_;
  PenRotation& rotation_;
  std::string_view text_;
  std::span<const double> values_;
  size_t pos_ = 0;
  // Shared by all "=" arguments of the string, which take the values in order; values left over
  // are ignored.
  size_t next_value_ = 0;
  bool blank_ = false;
  bool no_update_ = false;
};

}  // namespace

int RunDrawString(Framebuffer& screen, PenRotation& rotation, std::string_view text,
                  std::span<const double> values) {
  return Interpreter(screen, rotation, text, values).Run();
}

}  // namespace qv
