/*
 * Lays monitors out on one grid of physical pixels whose top left corner is (0, 0), and maps a
 * point of that grid to the monitor and pixel nearest to it.
 */
#include "platform/linux/desktop_grid.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/pointer_path.h"

namespace tenvik {

namespace {

// Zero inside the area. The far edges are the last pixels: from x = 1925 to an area 1920 wide
// starting at 0, dx is 1925 - 1919 = 6.
double distance_to(const ScreenRect& area, double x, double y) {
    double dx = std::max({area.left - x, 0.0, x - (area.left + area.width - 1)});
    double dy = std::max({area.top - y, 0.0, y - (area.top + area.height - 1)});
    return std::hypot(dx, dy);
}

}  // namespace

std::vector<PlacedMonitor> place_monitors(const DisplayLayout& layout) {
    // With scales 1 and 2 the grid is 2, so a monitor at logical x 1920 lands at 3840. Starting
    // from 1 keeps a smaller scale from shrinking the places.
    double grid = 1;
    if (layout.logical) {
        for (const LogicalMonitor& monitor : layout.monitors) grid = std::max(grid, monitor.scale);
    }
    std::vector<PlacedMonitor> placed;
    int left = INT_MAX;
    int top = INT_MAX;
    for (const LogicalMonitor& monitor : layout.monitors) {
        // A quarter turn swaps width and height: a 1920x1080 mode takes up 1080x1920.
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

MonitorPixel nearest_monitor_pixel(double x, double y, const std::vector<Monitor>& monitors) {
    if (!std::isfinite(x) || !std::isfinite(y)) throw std::invalid_argument("鼠标目标坐标不是有限的数字");
    MonitorPixel nearest;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        double distance = distance_to(monitors[i].area, x, y);
        // On a tie the earlier monitor in the list wins.
        if (distance < best) best = distance, nearest.monitor = i;
    }
    // at() throws std::out_of_range for an empty list.
    const ScreenRect& area = monitors.at(nearest.monitor).area;
    ScreenPoint inside = nearest_screen_pixel(x - area.left, y - area.top, area.width, area.height);
    nearest.pixel = {inside.x + area.left, inside.y + area.top};
    return nearest;
}

}  // namespace tenvik
