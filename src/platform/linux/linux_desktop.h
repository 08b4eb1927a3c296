#pragma once

#include <string>

#include "platform/desktop_session.h"

namespace tenvik {

// What a Linux session tells about itself, as far as choosing backends goes.
struct SessionFacts {
    std::string session_type;     // XDG_SESSION_TYPE
    std::string wayland_display;  // WAYLAND_DISPLAY
    std::string current_desktop;  // XDG_CURRENT_DESKTOP, e.g. "ubuntu:GNOME" or "KDE"
    // Both org.gnome.Mutter.RemoteDesktop and org.gnome.Mutter.ScreenCast
    // are on the session bus (asked only in a Wayland session).
    bool mutter_remote_desktop = false;
};

// The families of backends; a new Wayland family gets a value here, its
// detection in choose_linux_desktop and its factories in linux_backends.cpp.
enum class LinuxBackend { x11, gnome };

struct LinuxDesktop {
    LinuxBackend backend = LinuxBackend::x11;
    DesktopSession session;
};

// X11 sessions keep X11. A Wayland session whose compositor is Mutter (its
// remote-desktop and screen-cast interfaces are on the bus) gets GNOME's
// backends; any other Wayland desktop keeps X11's, which reach only X11
// programs there, and is marked unsupported with the reason.
LinuxDesktop choose_linux_desktop(const SessionFacts& facts);

// The facts of this process's session: its environment, and the session bus
// when the environment says Wayland.
SessionFacts read_session_facts();

// Chosen once per process; the choice is logged when it is not plain X11.
const LinuxDesktop& linux_desktop();

}  // namespace tenvik
