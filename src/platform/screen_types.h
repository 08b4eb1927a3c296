#pragma once

#include <cstdint>
#include <vector>

namespace tenvik {

// The small values that the platform services and their users pass around.

// A pixel of the screen.
struct ScreenPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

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

// A screenshot: rows of tightly packed 8-bit RGB pixels.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
};

// A native window handle: the X11 window id, HWND on Windows, the NSWindow
// pointer on macOS.
using NativeWindowHandle = std::uintptr_t;

}  // namespace tenvik
