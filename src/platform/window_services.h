#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen_types.h"

namespace tenvik {

// One window of this application as AppKit lists it.
struct AppWindow {
    NativeWindowHandle handle = 0;
    std::string title;
};

// One entry of Quartz's on-screen window list; either value may be absent.
struct ScreenWindowEntry {
    std::optional<std::string> name;
    std::optional<long long> number;
};

// The operating-system calls that keep a window out of screen captures. Each
// call throws std::runtime_error with a clear text when it cannot be made at
// all (library or facility missing) or, on Windows, when the system refuses
// it (with the system's reason).
class WindowServices {
public:
    virtual ~WindowServices() = default;

    // Windows, user32.
    virtual long get_window_long(NativeWindowHandle window, int index) = 0;
    virtual void set_window_long(NativeWindowHandle window, int index, long value) = 0;
    virtual void set_layered_window_attributes(NativeWindowHandle window, unsigned long color_key,
                                               unsigned char alpha, unsigned long flags) = 0;
    virtual void set_window_display_affinity(NativeWindowHandle window, unsigned long affinity) = 0;

    // macOS, AppKit: the shared application's windows in its own order.
    virtual std::vector<AppWindow> app_windows() = 0;
    virtual void set_sharing_type_none(NativeWindowHandle window) = 0;
    virtual void set_window_level(NativeWindowHandle window, long level) = 0;

    // macOS, Quartz: whether the window list can be asked at all, and the
    // on-screen windows relative to no particular window.
    virtual bool window_list_available() = 0;
    virtual std::vector<ScreenWindowEntry> on_screen_windows() = 0;
};

// The process-wide services, made on first use from the system's backend.
WindowServices& window_services();

// Replaces the process-wide services (tests install a recording stand-in);
// nullptr goes back to the system's backend on next use.
void set_window_services(std::shared_ptr<WindowServices> services);

// The system's own backend.
std::shared_ptr<WindowServices> make_native_window_services();

}  // namespace tenvik
