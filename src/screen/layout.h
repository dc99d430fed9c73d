#pragma once
// Where the button bar and the text window above it stand in each screen mode: the text window
// and its status line, the button bar, the labels' base line and the clock in button 10.

#include <string_view>

namespace qv {

struct BarLayout {
  int text_rows;       // rows of 8x8 text cells on the screen
  int status_row;      // the first row of the text window; the window runs to the last row
  int pointer_bottom;  // the lowest row the pointer may reach (it keeps 10 pixels off the edge)
  // Button n's brown face and white outline, as pixel columns from x = 64n - 60 and rows. The two
  // modes differ by a pixel in where they start.
  int face_left, face_top, face_right, face_bottom;
  int outline_left, outline_top, outline_right, outline_bottom;
  int button_top;                // the first pixel row that answers to a button
  int button_middle;             // a row through the middle of the buttons
  std::string_view label_base;   // the y of every label's base line, as the drawing strings take it
  int clock_y, clock_radius;     // the centre dot of the clock, at x = 610
  std::string_view clock_hands;  // the three hands, second, minute and hour, as "=" angles
};

inline constexpr BarLayout kBarLayout480 = {
    .text_rows = 60,
    .status_row = 50,
    .pointer_bottom = 470,
    .face_left = 1,
    .face_top = 420,
    .face_right = 60,
    .face_bottom = 478,
    .outline_left = 0,
    .outline_top = 419,
    .outline_right = 59,
    .outline_bottom = 479,
    .button_top = 420,
    .button_middle = 450,
    .label_base = "460",
    .clock_y = 450,
    .clock_radius = 5,
    .clock_hands = "C15 BM610,450 TA=;NU29 TA=;NU23 TA=;NU15 TA0",
};
inline constexpr BarLayout kBarLayout350 = {
    .text_rows = 43,
    .status_row = 37,
    .pointer_bottom = 340,
    .face_left = 0,
    .face_top = 312,
    .face_right = 60,
    .face_bottom = 348,
    .outline_left = 1,
    .outline_top = 313,
    .outline_right = 59,
    .outline_bottom = 349,
    .button_top = 312,
    .button_middle = 330,
    .label_base = "341",
    .clock_y = 331,
    .clock_radius = 4,
    .clock_hands = "C15 BM610,331 TA=;NU17 TA=;NU12 TA=;NU8 TA0",
};

// 9 is 640x350; anything else is laid out as 640x480.
inline const BarLayout& BarLayoutFor(int screen_mode) {
  return screen_mode == 9 ? kBarLayout350 : kBarLayout480;
}

}  // namespace qv
