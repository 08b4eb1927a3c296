#pragma once

#include <string>

namespace tenvik {

// The desktop this process captures and acts on, as the choice of its
// backends sees it; decided once per process from what the session offers.
struct DesktopSession {
    // "X11", "GNOME（Wayland）", "KDE（Wayland）", "Windows", ...
    std::string name;
    bool wayland = false;
    // Empty where the program has backends of its own for this desktop; else
    // why not, in Chinese. The X11 backends then reach only X11 programs.
    std::string unsupported;
};

const DesktopSession& desktop_session();

// The Wayland desktops this program captures and acts on, for messages.
constexpr const char* kSupportedWaylandDesktops = "GNOME";

}  // namespace tenvik
