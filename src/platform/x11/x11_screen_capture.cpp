#include "platform/x11/x11_screen_capture.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <stdexcept>

#include "platform/x11/x11_display.h"

namespace tenvik::x11 {

namespace {

struct ChannelShift {
    int shift;
    unsigned long mask;
    int bits;
};

ChannelShift channel_of(unsigned long mask) {
    return {mask ? std::countr_zero(mask) : 0, mask, std::popcount(mask)};
}

unsigned char channel_value(unsigned long pixel, const ChannelShift& channel) {
    unsigned long value = (pixel & channel.mask) >> channel.shift;
    if (channel.bits == 8) return static_cast<unsigned char>(value);
    if (channel.bits == 0) return 0;
    return static_cast<unsigned char>(value * 255 / ((1UL << channel.bits) - 1));
}

RgbImage to_rgb(XImage* image, int width, int height) {
    RgbImage out;
    out.width = width;
    out.height = height;
    out.pixels.resize(static_cast<std::size_t>(width) * height * 3);
    unsigned char* target = out.pixels.data();
    bool fast_path = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                     image->red_mask == 0xff0000 && image->green_mask == 0x00ff00 && image->blue_mask == 0x0000ff;
    if (fast_path) {
        for (int y = 0; y < height; ++y) {
            const unsigned char* row = reinterpret_cast<const unsigned char*>(image->data) +
                                       static_cast<std::size_t>(y) * image->bytes_per_line;
            for (int x = 0; x < width; ++x) {
                target[0] = row[2];
                target[1] = row[1];
                target[2] = row[0];
                target += 3;
                row += 4;
            }
        }
        return out;
    }
    ChannelShift red = channel_of(image->red_mask);
    ChannelShift green = channel_of(image->green_mask);
    ChannelShift blue = channel_of(image->blue_mask);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned long pixel = XGetPixel(image, x, y);
            target[0] = channel_value(pixel, red);
            target[1] = channel_value(pixel, green);
            target[2] = channel_value(pixel, blue);
            target += 3;
        }
    }
    return out;
}

}  // namespace

ScreenCapture::ScreenCapture(Display* display) : display_(display), shm_usable_(XShmQueryExtension(display)) {}

ScreenCapture::~ScreenCapture() { release_shared_image(); }

void ScreenCapture::release_shared_image() {
    if (!shared_image_) return;
    XShmDetach(display_, &segment_);
    XDestroyImage(shared_image_);
    shmdt(segment_.shmaddr);
    shared_image_ = nullptr;
    segment_ = {};
}

bool ScreenCapture::ensure_shared_image(Visual* visual, int depth, int width, int height) {
    if (shared_image_ && shared_image_->width == width && shared_image_->height == height) return true;
    release_shared_image();
    XImage* image = XShmCreateImage(display_, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &segment_,
                                    static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!image) return false;
    segment_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * image->height,
                            IPC_CREAT | 0600);
    if (segment_.shmid < 0) {
        XDestroyImage(image);
        return false;
    }
    segment_.shmaddr = image->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
    segment_.readOnly = False;
    bool attached = false;
    if (segment_.shmaddr != reinterpret_cast<char*>(-1)) {
        ErrorTrap trap(display_);
        XShmAttach(display_, &segment_);
        attached = !trap.failed();
    }
    // The segment goes away once both sides have detached.
    shmctl(segment_.shmid, IPC_RMID, nullptr);
    if (!attached) {
        if (segment_.shmaddr != reinterpret_cast<char*>(-1)) shmdt(segment_.shmaddr);
        image->data = nullptr;
        XDestroyImage(image);
        segment_ = {};
        return false;
    }
    shared_image_ = image;
    return true;
}

RgbImage ScreenCapture::capture() {
    Window root = DefaultRootWindow(display_);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, root, &attributes)) throw std::runtime_error("无法读取X根窗口的属性");
    int width = attributes.width;
    int height = attributes.height;

    if (shm_usable_) {
        if (ensure_shared_image(attributes.visual, attributes.depth, width, height)) {
            ErrorTrap trap(display_);
            Bool ok = XShmGetImage(display_, root, shared_image_, 0, 0, AllPlanes);
            if (ok && !trap.failed()) return to_rgb(shared_image_, width, height);
        }
        // MIT-SHM refused (for instance a display on another machine): stay with the plain path.
        shm_usable_ = false;
        release_shared_image();
    }

    ErrorTrap trap(display_);
    XImage* image = XGetImage(display_, root, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (!image || trap.failed()) {
        if (image) XDestroyImage(image);
        throw std::runtime_error("X服务器拒绝了截屏请求 (XGetImage)");
    }
    RgbImage result = to_rgb(image, width, height);
    XDestroyImage(image);
    return result;
}

}  // namespace tenvik::x11
