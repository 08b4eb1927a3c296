#pragma once

#include <sys/types.h>

#include <string>

namespace tenvik::testing {

// An Xvfb server of its own on a free display number, for tests that need a
// particular screen size. DISPLAY points at it while it lives.
class VirtualDisplay {
public:
    // dots_per_inch: what the server tells toolkits that scale by it; 0 for Xvfb's own.
    VirtualDisplay(int width, int height, int dots_per_inch = 0);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
    std::string previous_display_;
    bool had_previous_display_ = false;
};

}  // namespace tenvik::testing
