#pragma once

#include <string>
#include <vector>

namespace tenvik::testing {

// The command line of the Wayland-native input window
// (tests/support/programs/wayland_input_window.py) covering the monitor of
// that scale whose top left corner is at (left, 0) in logical pixels, for
// InputProbe: it reports positions in that monitor's physical pixels.
std::vector<std::string> wayland_input_window(double scale, int left);

}  // namespace tenvik::testing
