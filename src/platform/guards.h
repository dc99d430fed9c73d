#pragma once
// Scoped holds on the pointer and the clock event. Drawing hides the pointer (so that the
// pointer image never covers a half-drawn picture) and keeps the clock out (its handler moves
// the pen and redraws button 10); a guard gives either back when its scope ends, so the hides
// and shows, and the disables and enables, stay balanced by construction.

#include <exception>

#include "platform/platform.h"

namespace qv {

// Calls `take` now and `give_back` at the end of the scope. While the program is being stopped
// (ProgramStop unwinding through the scope) nothing is given back: no picture is presented
// again, and no clock tick runs on the way out.
template <void (Platform::*take)(), void (Platform::*give_back)()>
class ScopedPlatformHold {
 public:
  explicit ScopedPlatformHold(Platform& platform) : platform_(platform) { (platform_.*take)(); }
  ~ScopedPlatformHold() {
    if (std::uncaught_exceptions() == exceptions_) (platform_.*give_back)();
  }
  ScopedPlatformHold(const ScopedPlatformHold&) = delete;
  ScopedPlatformHold& operator=(const ScopedPlatformHold&) = delete;

 private:
  Platform& platform_;
  int exceptions_ = std::uncaught_exceptions();
};

using PointerHidden = ScopedPlatformHold<&Platform::HidePointer, &Platform::ShowPointer>;
// Ticks that fall due inside the scope are lost: the clock skips them.
using TicksDisabled = ScopedPlatformHold<&Platform::DisableTicks, &Platform::EnableTicks>;
// A tick that falls due inside the scope runs when the scope ends.
using TicksHeld = ScopedPlatformHold<&Platform::HoldTicks, &Platform::EnableTicks>;

}  // namespace qv
