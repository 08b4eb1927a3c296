#pragma once

#include <optional>
#include <string>

#include "platform/desktop_automation.h"

namespace tenvik {

// The desktop automation facility as the run under way may use it. Points
// given to it and the pointer positions it tells are pixels of the part of
// the screen the run captures (set_run_area_origin); screenshots and monitors
// are the whole screen's. In a dry run every pointer, button and key
// operation is skipped. It remembers where the run's own last pointer move
// left the pointer.
DesktopAutomation& run_desktop();

// Where the top left corner of the part of the screen the run captures lies
// on the whole screen; (0, 0) for the whole desktop and outside a run.
void set_run_area_origin(ScreenPoint origin);
ScreenPoint run_area_origin();

// Sets the clipboard's text, except in a dry run.
void set_clipboard_text_for_run(const std::string& text);

// Where the run's own last move or drag left the pointer; nullopt before the
// first one and after forget_pointer_left_by_run.
std::optional<ScreenPoint> pointer_left_by_run();
void forget_pointer_left_by_run();

// A log line that reports an operation on the desktop: marked "（演练）" in a dry run.
std::string action_line(const std::string& message);

}  // namespace tenvik
