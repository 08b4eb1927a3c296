#pragma once

#include "platform/clipboard.h"
#include "platform/desktop_automation.h"
#include "support/input_probe.h"

#include <string>

namespace tenvik::testing {

// Clicks the physical pixel and tells where the input window saw the press
// ("press 1 <x> <y>"), or "no press".
std::string click_at(DesktopAutomation& facility, InputProbe& probe, int x, int y);

// The screenshot of a 1920x1080 desktop of that scale is in physical pixels
// and shows the input window's own pixels; a click lands on the very
// physical pixel it was sent to, corners included.
void expect_screen_seen_and_clicked_in_physical_pixels(DesktopAutomation& facility, InputProbe& probe, double scale);

// Drives every operation the executor uses against the Wayland-native input
// window (tests/support/programs/wayland_input_window.py, scale 1, covering
// the screen from (0, 0)) and expects each to arrive as such: right and
// double click, long press, drag, scroll, a paste of Chinese text with an
// emoji and Enter, chords and a key held down. Failures are the test's.
void expect_every_kind_of_input_to_arrive(DesktopAutomation& facility, Clipboard& clipboard, InputProbe& probe);

}  // namespace tenvik::testing
