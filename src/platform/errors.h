#pragma once
// Error codes raised by failing platform operations, and the hook that reports them. A failing
// operation calls the installed handler and then counts as done without effect.

#include <functional>
#include <string>

namespace qv {

enum ErrorCode : int {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kTypeMismatch = 13,
  kBadFileName = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadFileNameOrNumber = 64,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

class ErrorReporter {
 public:
  using Handler = std::function<void(int code)>;
  // Hears which file an error was about. The game's own report shows only the code's message,
  // as it always did; the note lets the program name the file elsewhere (on the terminal).
  using FileNote = std::function<void(int code, const std::string& name)>;
  void SetHandler(Handler handler) { handler_ = std::move(handler); }
  void SetFileNote(FileNote note) { file_note_ = std::move(note); }
  // Without a handler an error is only remembered; `last_code()` tells the last one.
  void Raise(int code) {
    last_code_ = code;
    if (handler_) handler_(code);
  }
  // The note comes first: the handler may wait for the user, who can read the name meanwhile.
  void RaiseForFile(int code, const std::string& name) {
    if (file_note_) file_note_(code, name);
    Raise(code);
  }
  int last_code() const { return last_code_; }

 private:
  Handler handler_;
  FileNote file_note_;
  int last_code_ = 0;
};

}  // namespace qv
