#pragma once

#include <cstddef>
#include <string>

#include "platform/desktop_automation.h"

namespace tenvik::testing {

struct Rgb {
    int red;
    int green;
    int blue;
    bool operator==(const Rgb&) const = default;
};

// The Wayland-native input window's colour of its logical pixel (x, y).
inline Rgb window_colour(int x, int y) { return {x & 255, y & 255, ((x >> 8) << 4) | (y >> 8)}; }

inline Rgb pixel(const RgbImage& image, int x, int y) {
    const unsigned char* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 3];
    return {p[0], p[1], p[2]};
}

// "r,g,b", for messages that show which colour came.
inline std::string text(const Rgb& colour) {
    return std::to_string(colour.red) + "," + std::to_string(colour.green) + "," + std::to_string(colour.blue);
}

// The input window's line for a press of the button at a physical pixel.
inline std::string press_line(int button, int x, int y) {
    return "press " + std::to_string(button) + " " + std::to_string(x) + " " + std::to_string(y);
}

}  // namespace tenvik::testing
