#pragma once

#include <memory>

#include "platform/desktop_run_lock.h"

namespace tenvik {

// The desktop's run lock for this run. Throws std::runtime_error naming the
// process that runs on this desktop already.
std::unique_ptr<DesktopRunLock> lock_desktop_or_refuse();

}  // namespace tenvik
