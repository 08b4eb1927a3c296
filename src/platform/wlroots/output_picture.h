#pragma once

#include <cstdint>

#include "platform/screen_types.h"

namespace tenvik::wlroots {

// A picture of an output as a compositor copies it into a shared-memory
// buffer: rows of four-byte pixels in the output's own (untransformed)
// orientation, possibly bottom row first.
struct OutputPicture {
    const unsigned char* bytes = nullptr;
    std::uint32_t format = 0;  // wl_shm.format
    int width = 0;
    int height = 0;
    int stride = 0;
    unsigned transform = 0;  // wl_output.transform the layout shows the buffer with
    bool y_inverted = false;
};

// Whether the picture's pixel format is one place_output_picture reads.
bool readable_format(std::uint32_t format);

// Puts the picture, turned as the layout shows it, into the area of the
// whole-desktop image; what lies outside either is left out.
void place_output_picture(const OutputPicture& picture, RgbImage& target, const ScreenRect& area);

}  // namespace tenvik::wlroots
