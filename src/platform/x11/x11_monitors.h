#pragma once

#include <X11/Xlib.h>

#include <vector>

#include "platform/screen_types.h"

namespace tenvik::x11 {

// The monitors RandR reports on the default screen (user-defined ones
// included); the whole root window when RandR tells none.
std::vector<Monitor> list_monitors(Display* display);

}  // namespace tenvik::x11
