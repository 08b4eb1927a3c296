#pragma once

#include <cstddef>
#include <string>

#include "platform/desktop_automation.h"

namespace tenvik::testing {

// A pixel's colour.
struct Rgb {
    int red;
    int green;
    int blue;
    bool operator==(const Rgb&) const = default;
};

// The colour the Wayland input window (programs/wayland_input_window.py)
// paints a logical pixel in, telling its place.
inline Rgb window_colour(int x, int y) { return {x & 255, y & 255, ((x >> 8) << 4) | (y >> 8)}; }

inline Rgb pixel(const RgbImage& image, int x, int y) {
    const unsigned char* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 3];
    return {p[0], p[1], p[2]};
}

// "r,g,b", for readable failures.
inline std::string text(const Rgb& colour) {
    return std::to_string(colour.red) + "," + std::to_string(colour.green) + "," + std::to_string(colour.blue);
}

}  // namespace tenvik::testing
