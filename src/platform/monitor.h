#pragma once

namespace tenvik {

// A rectangle of screen pixels (the grid of a whole-desktop screenshot, whose
// top left corner is pixel (0, 0) whatever the system's own origin).
struct ScreenRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ScreenRect&) const = default;
};

// One monitor: where it lies on the screen, and whether the system calls it
// the primary one.
struct Monitor {
    ScreenRect area;
    bool primary = false;
    bool operator==(const Monitor&) const = default;
};

}  // namespace tenvik
