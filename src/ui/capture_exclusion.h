#pragma once

#include <string>

#include "platform/window_services.h"

namespace tenvik {

// Keeps the window out of screen captures by the operating system's own means
// (Windows: display affinity; macOS: sharing type and window level) and logs
// what it did. Never fails towards the caller.
void exclude_window_from_capture(NativeWindowHandle window, const std::string& title);

// On Windows, keeps the log console out of screen captures too: the model
// would otherwise read its own earlier replies in every screenshot. Quiet
// unless it fails (one line); elsewhere it does nothing.
void keep_log_console_out_of_capture(NativeWindowHandle window);

}  // namespace tenvik
