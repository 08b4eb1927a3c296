#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/screen_types.h"

namespace tenvik {

// A monitor as a Wayland compositor lays it out: its place in the layout,
// its scale and rotation, and the size of its current mode, in physical
// pixels.
struct LogicalMonitor {
    std::string connector;
    int x = 0;
    int y = 0;
    double scale = 1;
    unsigned transform = 0;  // as wl_output numbers it: 1, 3, 5, 7 turn it by a quarter
    bool primary = false;
    int mode_width = 0;
    int mode_height = 0;
};

struct DisplayLayout {
    std::vector<LogicalMonitor> monitors;
    // Places in logical pixels (true) or in physical pixels.
    bool logical = false;
};

// A monitor and where it lies on the whole-desktop grid of physical pixels.
struct PlacedMonitor {
    std::string connector;
    Monitor monitor;
};

// Each monitor at its physical size, placed by its layout position, so that
// screenshot pixels are physical pixels at every scale. Places in logical
// pixels are multiplied by the largest scale: monitors never overlap, and
// monitors of one scale (the usual case) lie side by side without gaps. The
// top left corner of the whole desktop becomes (0, 0).
std::vector<PlacedMonitor> place_monitors(const DisplayLayout& layout);

// The monitor a point of the whole desktop goes to, and the pixel of it:
// the monitor that holds the point, else the one nearest to it, whose nearest
// pixel is taken. `monitor` indexes the list.
struct MonitorPixel {
    std::size_t monitor = 0;
    ScreenPoint pixel;  // on the whole desktop
};
MonitorPixel nearest_monitor_pixel(double x, double y, const std::vector<Monitor>& monitors);

}  // namespace tenvik
