#pragma once

#include <string>
#include <vector>

#include "platform/desktop_session.h"

namespace tenvik {

// What a Linux session tells about itself, as far as choosing backends goes.
// The facts of a Wayland session's compositor and bus are asked only as far
// as the choice needs them; what was not asked reads as not offered.
struct SessionFacts {
    std::string session_type;     // XDG_SESSION_TYPE
    std::string wayland_display;  // WAYLAND_DISPLAY
    std::string current_desktop;  // XDG_CURRENT_DESKTOP, e.g. "ubuntu:GNOME" or "KDE"
    // Both org.gnome.Mutter.RemoteDesktop and org.gnome.Mutter.ScreenCast
    // are on the session bus.
    bool mutter_remote_desktop = false;
    // The interfaces the Wayland compositor announces.
    std::vector<std::string> wayland_globals;
    // xdg-desktop-portal offers RemoteDesktop and ScreenCast.
    bool portal_remote_desktop = false;
};

// The families of backends; a new Wayland family gets a value here, its
// detection in choose_linux_desktop and its factories in linux_backends.cpp.
enum class LinuxBackend { x11, gnome, wlroots, portal };

struct LinuxDesktop {
    LinuxBackend backend = LinuxBackend::x11;
    DesktopSession session;
};

// Whether the compositor's interfaces are enough for the wlroots backends:
// a virtual pointer, a virtual keyboard and a way to copy an output's pixels.
bool offers_wlroots_protocols(const std::vector<std::string>& wayland_globals);

// Whether the compositor of this session hands any program its clipboard
// through wlroots' data control (the wlroots compositors and KDE do); a
// compositor that cannot be asked is logged and counts as not.
bool compositor_offers_data_control();

// X11 sessions keep X11. On Wayland the first the session offers of Mutter's
// interfaces (GNOME), the wlroots protocols and the remote-desktop portal;
// a Wayland desktop offering none keeps X11's backends, which reach only X11
// programs there, and is marked unsupported with the reason. `requested`
// (desktop_backend_names) forces one where the session offers it, and marks
// the session unsupported where it does not.
LinuxDesktop choose_linux_desktop(const SessionFacts& facts, const std::string& requested = "auto");

// The facts of this process's session that the choice for `requested` needs.
SessionFacts read_session_facts(const std::string& requested);

// Chosen once per process, for requested_desktop_backend().
const LinuxDesktop& linux_desktop();

}  // namespace tenvik
