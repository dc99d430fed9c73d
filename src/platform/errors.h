#pragma once
// Error codes raised by failing platform operations, and the hook that reports them. A failing
// operation calls the installed handler and then counts as done without effect.

#include <functional>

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
  void SetHandler(Handler handler) { handler_ = std::move(handler); }
  // Without a handler an error is only remembered; `last_code()` tells the last one.
  void Raise(int code) {
    last_code_ = code;
    if (handler_) handler_(code);
  }
  int last_code() const { return last_code_; }

 private:
  Handler handler_;
  int last_code_ = 0;
};

}  // namespace qv
