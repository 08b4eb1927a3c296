#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/screen_types.h"

namespace tenvik::testing {

// A desktop of several monitors inside the current display: Xephyr with one
// Xinerama head per area and without RandR, so that toolkits take the heads
// for screens of their own (and give each its own scale). DISPLAY points at
// it while it lives.
class XineramaDesktop {
public:
    explicit XineramaDesktop(const std::vector<ScreenRect>& heads);
    ~XineramaDesktop();
    XineramaDesktop(const XineramaDesktop&) = delete;
    XineramaDesktop& operator=(const XineramaDesktop&) = delete;

private:
    pid_t pid_ = -1;
    std::string outer_display_;
};

}  // namespace tenvik::testing
