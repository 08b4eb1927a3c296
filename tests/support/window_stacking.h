#pragma once

#include "platform/window_services.h"

namespace tenvik::testing {

// Whether the system shows the first window above the second: both top-level
// windows of this process, by their native ids (under X11 their frames count).
bool shown_above(NativeWindowHandle upper, NativeWindowHandle lower);

}  // namespace tenvik::testing
