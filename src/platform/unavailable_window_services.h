#pragma once

#include <stdexcept>
#include <string>

#include "platform/window_services.h"

namespace tenvik {

// Window services of a system without the calls: each one reports that it
// cannot be made. A backend overrides the calls its own system has.
class UnavailableWindowServices : public WindowServices {
public:
    long get_window_long(NativeWindowHandle, int) override { unavailable("GetWindowLongW"); }
    void set_window_long(NativeWindowHandle, int, long) override { unavailable("SetWindowLongW"); }
    void set_layered_window_attributes(NativeWindowHandle, unsigned long, unsigned char, unsigned long) override {
        unavailable("SetLayeredWindowAttributes");
    }
    void set_window_display_affinity(NativeWindowHandle, unsigned long) override {
        unavailable("SetWindowDisplayAffinity");
    }
    std::vector<AppWindow> app_windows() override { unavailable("NSApplication"); }
    void set_sharing_type_none(NativeWindowHandle) override { unavailable("NSWindow.setSharingType"); }
    void set_window_level(NativeWindowHandle, long) override { unavailable("NSWindow.setLevel"); }
    bool window_list_available() override { return false; }
    std::vector<ScreenWindowEntry> on_screen_windows() override { unavailable("CGWindowListCopyWindowInfo"); }

private:
    [[noreturn]] static void unavailable(const char* call) {
        throw std::runtime_error(std::string(call) + " is not available on this system");
    }
};

}  // namespace tenvik
