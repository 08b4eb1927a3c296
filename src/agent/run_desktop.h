#pragma once

#include <optional>
#include <string>

#include "platform/desktop_automation.h"

namespace tenvik {

// The desktop automation facility as the run under way may use it. In a dry
// run every pointer, button and key operation is skipped, while screenshots
// and the pointer's position pass through. It remembers where the run's own
// last pointer move left the pointer.
DesktopAutomation& run_desktop();

// Sets the clipboard's text, except in a dry run.
void set_clipboard_text_for_run(const std::string& text);

// Where the run's own last move or drag left the pointer; nullopt before the
// first one and after forget_pointer_left_by_run.
std::optional<ScreenPoint> pointer_left_by_run();
void forget_pointer_left_by_run();

// A log line that reports an operation on the desktop: marked "（演练）" in a dry run.
std::string action_line(const std::string& message);

}  // namespace tenvik
