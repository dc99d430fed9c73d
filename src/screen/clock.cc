#include "screen/clock.h"

#include <array>

#include "platform/conversions.h"
#include "screen/buttons.h"

namespace qv {

void DrawClock(Game& game) {
  Platform& p = game.platform;
  std::string now = p.TimeOfDay();  // "hh:mm:ss"
  int h = std::stoi(now.substr(0, 2)), m = std::stoi(now.substr(3, 2));
  int s = std::stoi(now.substr(6, 2));
  // Counter-clockwise from straight up, so 360 - 6 s turns the second hand clockwise. The hour
  // angle may end in .5; the drawing string rounds it, halves to even.
  std::array<double, 3> angles = {360.0 - 6 * s, 360.0 - 6 * m, 360.0 - (30 * h + m / 2.0)};
  DrawButton(game, 10);
  bool wide = game.wide();
  p.DrawCircle(610, wide ? 450 : 331, wide ? 5 : 4, 15);
  p.RunDrawString(wide ? "C15 BM610,450 TA=;NU29 TA=;NU23 TA=;NU15 TA0"
                       : "C15 BM610,331 TA=;NU17 TA=;NU12 TA=;NU8 TA0",
                  angles);
  ++game.settings.tick_count;
}

std::string ErrorMessage(int code) {
  static const struct {
    int code;
    const char* message;
  } kMessages[] = {
      {5, "Illegal function call"},   {6, "Overflow"},          {7, "Out of memory"},
      {13, "Type mismatch"},          {25, "Printer off line"}, {27, "Out of paper"},
      {52, "Bad file name"},          {53, "File not found"},   {54, "Bad file mode"},
      {57, "Device I/O error"},       {61, "Disk full"},        {64, "Bad file name"},
      {70, "Permission denied"},      {71, "Disk not ready"},   {72, "Disk media error"},
      {75, "Path/File access error"}, {76, "Path not found"},
  };
  for (const auto& m : kMessages) {
    if (m.code == code) return m.message;
  }
  return "#" + IntToText(code);
}

void ReportError(Game& game, int code) {
  Platform& p = game.platform;
  p.Beep();
  std::string message = ErrorMessage(code);
  // The text colour stays whatever the last text output used.
  p.LocateText(game.settings.status_row, 1);
  p.PrintText(std::string(80, ' '));
  p.LocateText(game.settings.status_row, 1);
  p.PrintText("ERROR - " + message + ".   Press either button to continue.");
  while (!ClickCounted(p)) {
  }
  game.settings.error_flag = kTrue;
}

}  // namespace qv
