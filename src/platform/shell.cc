#include "platform/platform.h"

namespace qv {

void Platform::RunShell() {}

}  // namespace qv
