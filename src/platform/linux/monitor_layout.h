#pragma once

#include <string>
#include <vector>

#include "platform/monitor.h"

namespace tenvik::screencast {

// A monitor as the desktop tells its layout: its place in the layout, its
// scale and rotation, and the size of its picture in physical pixels.
struct LogicalMonitor {
    std::string connector;
    int x = 0;
    int y = 0;
    double scale = 1;
    unsigned transform = 0;  // 0 normal; 1, 3, 5, 7 turn it by a quarter
    bool primary = false;
    int mode_width = 0;
    int mode_height = 0;
};

struct DisplayLayout {
    std::vector<LogicalMonitor> monitors;
    // Places in logical pixels (true: fractional scaling on GNOME, and
    // always in a portal's stream positions) or in physical pixels.
    bool logical = false;
};

// A monitor to record: its connector and where it lies on the whole-desktop
// grid of physical pixels.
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

}  // namespace tenvik::screencast
