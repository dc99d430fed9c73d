/*
 * Turns an error code into a status-line message, holds the program until a mouse button is
 * pressed, and passes the failure on through the error flag, which callers such as WriteSetupFile
 * clear before an operation and test after it.
 */
#include "screen/error_report.h"

#include "platform/conversions.h"
#include "screen/buttons.h"

namespace qv {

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
  // Codes 52 and 64 share one message, so the text alone does not identify the code.
  for (const auto& m : kMessages) {
    if (m.code == code) return m.message;
  }
  return "#" + IntToText(code);
}

void ReportError(Game& game, int code) {
  Platform& p = game.platform;
  p.Beep();
  std::string message = ErrorMessage(code);
  // The text color stays whatever the last text output used.
  p.LocateText(game.settings.status_row, 1);
  // Blanks the row first, because a message shorter than the help line would leave its tail
  // behind.
  p.PrintText(std::string(80, ' '));
  p.LocateText(game.settings.status_row, 1);
  p.PrintText("ERROR - " + message + ".   Press either button to continue.");
  while (!ClickCounted(p)) {
  }
  game.settings.error_flag = kTrue;
}

}  // namespace qv
