/*
 * Turns the layout a desktop reports into rectangles of physical pixels, first placing each
 * monitor on a common grid, then shifting them all so that the smallest left and top become 0.
 */
#include "platform/linux/monitor_layout.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace tenvik::screencast {

std::vector<PlacedMonitor> place_monitors(const DisplayLayout& layout) {
    // With scales 1 and 2, a monitor at logical x 1920 lands at 1920 * 2 = 3840, leaving a gap
    // after a 1920 pixel wide neighbour.
    double grid = 1;
    if (layout.logical) {
        for (const LogicalMonitor& monitor : layout.monitors) grid = std::max(grid, monitor.scale);
    }
    std::vector<PlacedMonitor> placed;
    int left = INT_MAX;
    int top = INT_MAX;
    for (const LogicalMonitor& monitor : layout.monitors) {
        bool turned = monitor.transform % 2 == 1;
        ScreenRect area{static_cast<int>(std::lround(monitor.x * grid)), static_cast<int>(std::lround(monitor.y * grid)),
                        turned ? monitor.mode_height : monitor.mode_width,
                        turned ? monitor.mode_width : monitor.mode_height};
        left = std::min(left, area.left);
        top = std::min(top, area.top);
        placed.push_back({monitor.connector, {area, monitor.primary}});
    }
    for (PlacedMonitor& monitor : placed) {
        monitor.monitor.area.left -= left;
        monitor.monitor.area.top -= top;
    }
    return placed;
}

}  // namespace tenvik::screencast
