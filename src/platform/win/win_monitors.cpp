/*
 * The system calls add_monitor back once per monitor, and each call appends to the vector whose
 * address travels through the LPARAM argument.
 */
#include "platform/win/win_monitors.h"

#include <windows.h>

#include "platform/win/win_virtual_screen.h"

namespace tenvik::win {

namespace {

BOOL CALLBACK add_monitor(HMONITOR handle, HDC, LPRECT, LPARAM list_address) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    // TRUE keeps the enumeration going, so one unreadable monitor is merely left out.
    if (!GetMonitorInfoW(handle, &info)) return TRUE;
    auto& list = *reinterpret_cast<std::vector<Monitor>*>(list_address);
    VirtualScreen screen = virtual_screen();
    const RECT& r = info.rcMonitor;
    // With a second monitor starting at -1280, the primary one lands at x 1280.
    list.push_back({{r.left - screen.left, r.top - screen.top, r.right - r.left, r.bottom - r.top},
                    (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
    return TRUE;
}

}  // namespace

std::vector<Monitor> list_monitors() {
    std::vector<Monitor> monitors;
    EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&monitors));
    // Callers get at least one entry, and this one counts as primary.
    if (monitors.empty()) {
        VirtualScreen screen = virtual_screen();
        monitors.push_back({{0, 0, screen.width, screen.height}, true});
    }
    return monitors;
}

}  // namespace tenvik::win
