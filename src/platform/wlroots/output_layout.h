#pragma once

#include <string>
#include <vector>

#include "platform/linux/desktop_grid.h"

namespace tenvik::wlroots {

// An output as the compositor tells it: its current mode in physical pixels,
// its transform (wl_output), and its box in the layout in logical pixels
// (xdg-output).
struct OutputGeometry {
    std::string name;
    int mode_width = 0;
    int mode_height = 0;
    unsigned transform = 0;
    int logical_x = 0;
    int logical_y = 0;
    int logical_width = 0;
    int logical_height = 0;
};

// A place in the layout box round every output, in logical pixels from the
// box's top left corner: what the virtual pointer's absolute motion takes.
struct LayoutPoint {
    double x = 0;
    double y = 0;
};

// The outputs on the whole-desktop grid of physical pixels, placed as the
// other desktops place their monitors, and the way from a pixel of that grid
// back to the logical layout.
class OutputLayout {
public:
    // Throws when there is no output with a size.
    explicit OutputLayout(std::vector<OutputGeometry> outputs);

    // In the outputs' order. wlroots knows no primary output: none is marked.
    const std::vector<Monitor>& monitors() const { return monitors_; }
    const std::vector<OutputGeometry>& outputs() const { return outputs_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // The layout box's size in logical pixels.
    int logical_width() const { return box_width_; }
    int logical_height() const { return box_height_; }

    // The logical place of a pixel of an output (on the whole-desktop grid):
    // the top left corner of that physical pixel.
    LayoutPoint logical_point(std::size_t output, ScreenPoint pixel) const;

private:
    std::vector<OutputGeometry> outputs_;
    std::vector<Monitor> monitors_;
    int width_ = 0;
    int height_ = 0;
    int box_left_ = 0;
    int box_top_ = 0;
    int box_width_ = 0;
    int box_height_ = 0;
};

}  // namespace tenvik::wlroots
