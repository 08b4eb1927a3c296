#pragma once

#include <optional>

#include "platform/screen_types.h"

namespace tenvik {

// The width and height of an image or a screen in pixels.
struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

// What a capture took and what it wrote: `screen` is the size of the part of
// the screen captured, the monitor's when one was chosen.
struct CaptureSizes {
    PixelSize screen;
    PixelSize screenshot;
    std::optional<ScreenRect> monitor;  // nullopt for the whole desktop
};

}  // namespace tenvik
