#pragma once

namespace tenvik {

// The width and height of an image or a screen in pixels.
struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

// What a capture took and what it wrote.
struct CaptureSizes {
    PixelSize screen;
    PixelSize screenshot;
};

}  // namespace tenvik
