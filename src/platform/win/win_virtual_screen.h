#pragma once

#include <windows.h>

namespace tenvik::win {

// The bounding rectangle of every monitor, in physical pixels (the process is
// per-monitor DPI aware). Screenshot pixel (0, 0) is its top left corner.
struct VirtualScreen {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

inline VirtualScreen virtual_screen() {
    return {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
            GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

}  // namespace tenvik::win
