#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include "platform/screen_types.h"

namespace tenvik::x11 {

// Captures the root window (every monitor). Uses MIT-SHM when the server
// offers it for this client, else a plain XGetImage. Keeps its shared
// segment between captures of the same size.
class ScreenCapture {
public:
    explicit ScreenCapture(Display* display);
    ~ScreenCapture();
    ScreenCapture(const ScreenCapture&) = delete;
    ScreenCapture& operator=(const ScreenCapture&) = delete;

    RgbImage capture();

private:
    bool ensure_shared_image(Visual* visual, int depth, int width, int height);
    void release_shared_image();

    Display* display_;
    bool shm_usable_;
    XImage* shared_image_ = nullptr;
    XShmSegmentInfo segment_{};
};

}  // namespace tenvik::x11
