#pragma once

namespace tenvik::testing {

// The size of a test desktop's monitor, in physical pixels.
struct MonitorSize {
    int width;
    int height;
};

}  // namespace tenvik::testing
