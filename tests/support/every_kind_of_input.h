#pragma once

#include "platform/clipboard.h"
#include "platform/desktop_automation.h"
#include "support/input_probe.h"

namespace tenvik::testing {

// Drives every operation the executor uses against the Wayland-native input
// window (tests/support/programs/wayland_input_window.py, scale 1, covering
// the screen from (0, 0)) and expects each to arrive as such: right and
// double click, long press, drag, scroll, a paste of Chinese text with an
// emoji and Enter, chords and a key held down. Failures are the test's.
void expect_every_kind_of_input_to_arrive(DesktopAutomation& facility, Clipboard& clipboard, InputProbe& probe);

}  // namespace tenvik::testing
