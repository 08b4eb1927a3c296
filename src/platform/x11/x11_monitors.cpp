#include "platform/x11/x11_monitors.h"

#include <X11/extensions/Xrandr.h>

namespace tenvik::x11 {

std::vector<Monitor> list_monitors(Display* display) {
    Window root = DefaultRootWindow(display);
    std::vector<Monitor> monitors;
    int event_base = 0;
    int error_base = 0;
    if (XRRQueryExtension(display, &event_base, &error_base)) {
        int count = 0;
        if (XRRMonitorInfo* info = XRRGetMonitors(display, root, True, &count)) {
            for (int i = 0; i < count; ++i) {
                monitors.push_back({{info[i].x, info[i].y, info[i].width, info[i].height}, info[i].primary != 0});
            }
            XRRFreeMonitors(info);
        }
    }
    if (monitors.empty()) {
        Screen* screen = DefaultScreenOfDisplay(display);
        monitors.push_back({{0, 0, WidthOfScreen(screen), HeightOfScreen(screen)}, true});
    }
    return monitors;
}

}  // namespace tenvik::x11
