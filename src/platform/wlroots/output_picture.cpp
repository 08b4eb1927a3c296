#include "platform/wlroots/output_picture.h"

#include <wayland-client-protocol.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace tenvik::wlroots {

namespace {

// Where red, green and blue sit in a pixel; every format here is 32 bits,
// stored little-endian.
struct Channels {
    int red;
    int green;
    int blue;
};

bool channels_of(std::uint32_t format, Channels& channels) {
    switch (format) {
        case WL_SHM_FORMAT_XRGB8888:
        case WL_SHM_FORMAT_ARGB8888: channels = {2, 1, 0}; return true;
        case WL_SHM_FORMAT_XBGR8888:
        case WL_SHM_FORMAT_ABGR8888: channels = {0, 1, 2}; return true;
        default: return false;
    }
}

// The buffer pixel that shows the layout pixel (u, v) of a w x h area, for a
// buffer shown with the transform (as wl_output numbers them: a quarter turn
// counter-clockwise per step, 4 and up flipped first).
void buffer_pixel(unsigned transform, int u, int v, int w, int h, int& bx, int& by) {
    switch (transform) {
        case WL_OUTPUT_TRANSFORM_90: bx = v, by = w - 1 - u; break;
        case WL_OUTPUT_TRANSFORM_180: bx = w - 1 - u, by = h - 1 - v; break;
        case WL_OUTPUT_TRANSFORM_270: bx = h - 1 - v, by = u; break;
        case WL_OUTPUT_TRANSFORM_FLIPPED: bx = w - 1 - u, by = v; break;
        case WL_OUTPUT_TRANSFORM_FLIPPED_90: bx = v, by = u; break;
        case WL_OUTPUT_TRANSFORM_FLIPPED_180: bx = u, by = h - 1 - v; break;
        case WL_OUTPUT_TRANSFORM_FLIPPED_270: bx = h - 1 - v, by = w - 1 - u; break;
        default: bx = u, by = v; break;
    }
}

}  // namespace

bool readable_format(std::uint32_t format) {
    Channels unused{};
    return channels_of(format, unused);
}

void place_output_picture(const OutputPicture& picture, RgbImage& target, const ScreenRect& area) {
    Channels c{};
    if (!channels_of(picture.format, c)) {
        throw std::runtime_error("合成器给出的画面格式无法读取（wl_shm格式 " + std::to_string(picture.format) + "）");
    }
    bool turned = picture.transform % 2 == 1;
    // The area as large as the picture covers it, and no larger than the image.
    int w = std::min(area.width, turned ? picture.height : picture.width);
    int h = std::min(area.height, turned ? picture.width : picture.height);
    int u_from = std::max(0, -area.left);
    int u_to = std::min(w, target.width - area.left);
    int v_from = std::max(0, -area.top);
    int v_to = std::min(h, target.height - area.top);
    for (int v = v_from; v < v_to; ++v) {
        unsigned char* out = &target.pixels[(static_cast<std::size_t>(v + area.top) * target.width + area.left + u_from) * 3];
        for (int u = u_from; u < u_to; ++u, out += 3) {
            int bx = 0;
            int by = 0;
            buffer_pixel(picture.transform, u, v, w, h, bx, by);
            if (picture.y_inverted) by = picture.height - 1 - by;
            const unsigned char* in = picture.bytes + static_cast<std::size_t>(by) * picture.stride + bx * 4;
            out[0] = in[c.red];
            out[1] = in[c.green];
            out[2] = in[c.blue];
        }
    }
}

}  // namespace tenvik::wlroots
