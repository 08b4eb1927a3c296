#pragma once

#include <string>

#include "platform/window_services.h"

namespace tenvik {

// Keeps the window out of screen captures by the operating system's own means
// (Windows: display affinity; macOS: sharing type and window level) and logs
// what it did. Never fails towards the caller.
void exclude_window_from_capture(NativeWindowHandle window, const std::string& title);

}  // namespace tenvik
