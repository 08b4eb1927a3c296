/*
 * Turns the compositor's output list into monitors on one grid of physical pixels and maps grid
 * pixels back to logical coordinates. The constructor drops outputs without a size, derives each
 * scale, measures the logical box and lets place_monitors set the areas. logical_point then relies
 * on outputs_ and monitors_ having the same order.
 */
#include "platform/wlroots/output_layout.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace tenvik::wlroots {

namespace {

// Odd transforms are quarter turns and swap the sides: mode 1920x1080 with transform 1 is 1080
// wide.
int physical_width(const OutputGeometry& output) {
    return output.transform % 2 == 1 ? output.mode_height : output.mode_width;
}

}  // namespace

OutputLayout::OutputLayout(std::vector<OutputGeometry> outputs) {
    // Later indexes count just the outputs that remain. The test also keeps the scale's division
    // from meeting a zero width.
    std::erase_if(outputs, [](const OutputGeometry& output) {
        return output.mode_width <= 0 || output.mode_height <= 0 || output.logical_width <= 0 || output.logical_height <= 0;
    });
    if (outputs.empty()) throw std::runtime_error("Wayland合成器没有报告任何开启的显示器");
    outputs_ = std::move(outputs);
    DisplayLayout layout{{}, true};
    int right = INT_MIN;
    int bottom = INT_MIN;
    box_left_ = INT_MAX;
    box_top_ = INT_MAX;
    for (const OutputGeometry& output : outputs_) {
        // Fractional scales reach clients only through the ratio of the two sizes.
        double scale = static_cast<double>(physical_width(output)) / output.logical_width;
        layout.monitors.push_back({output.name, output.logical_x, output.logical_y, scale, output.transform, false,
                                   output.mode_width, output.mode_height});
        box_left_ = std::min(box_left_, output.logical_x);
        box_top_ = std::min(box_top_, output.logical_y);
        right = std::max(right, output.logical_x + output.logical_width);
        bottom = std::max(bottom, output.logical_y + output.logical_height);
    }
    box_width_ = right - box_left_;
    box_height_ = bottom - box_top_;
    for (const PlacedMonitor& placed : place_monitors(layout)) {
        monitors_.push_back(placed.monitor);
        width_ = std::max(width_, placed.monitor.area.left + placed.monitor.area.width);
        height_ = std::max(height_, placed.monitor.area.top + placed.monitor.area.height);
    }
}

// With an output at logical x 1920, 2560 logical and 3840 physical pixels wide, area.left 1920 and
// box_left_ 0, pixel x 2070 gives 1920 + 150 * 2560 / 3840 = 2020. An index out of range throws
// std::out_of_range.
LayoutPoint OutputLayout::logical_point(std::size_t index, ScreenPoint pixel) const {
    const OutputGeometry& output = outputs_.at(index);
    const ScreenRect& area = monitors_.at(index).area;
    double x = output.logical_x + static_cast<double>(pixel.x - area.left) * output.logical_width / area.width;
    double y = output.logical_y + static_cast<double>(pixel.y - area.top) * output.logical_height / area.height;
    return {x - box_left_, y - box_top_};
}

}  // namespace tenvik::wlroots
