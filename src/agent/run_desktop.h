#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/desktop_automation.h"

namespace tenvik {

// The desktop automation facility as the run under way may use it. Points
// given to it and the pointer positions it tells are pixels of the part of
// the screen the run captures (set_run_area_origin); screenshots and monitors
// are the whole screen's. In a dry run every pointer, button and key
// operation is skipped. It remembers where the run's own last pointer move
// left the pointer.
DesktopAutomation& run_desktop();

// The part of the screen the run captures and acts on, in whole-screen
// pixels; nullopt for the whole desktop, also outside a run.
void set_run_area(std::optional<ScreenRect> area);
// Its top left corner on the whole screen; (0, 0) for the whole desktop.
ScreenPoint run_area_origin();
// A point of the run's area on the whole screen, held at the area's edge when
// it lies beyond it, as the system holds a point beyond the whole screen at
// the screen's edge.
std::pair<double, double> on_whole_screen(double x, double y);

// Sets the clipboard's text, except in a dry run.
void set_clipboard_text_for_run(const std::string& text);

// What hands off compares the pointer with: where the run's own last move or
// drag left it, or, while the run has not moved it (since the start or the
// last forget), where it was when the step's screenshot was taken; nullopt
// before either.
std::optional<ScreenPoint> hands_off_reference();
// Notes the pointer's place as the reference when the run has not moved it.
void note_pointer_at_screenshot();
void forget_hands_off_reference();

// A log line that reports an operation on the desktop: marked "（演练）" in a dry run.
std::string action_line(const std::string& message);

}  // namespace tenvik
