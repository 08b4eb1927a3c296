#pragma once

#include <string>
#include <vector>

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
    // The backends in use and what they go through, for the log and the run
    // report: "wlroots（screencopy、虚拟指针、虚拟键盘、data-control协议）".
    std::string backend;
};

const DesktopSession& desktop_session();

// "sway（Wayland），后端: wlroots（…）", for the start of each run.
std::string desktop_backend_text(const DesktopSession& session = desktop_session());

// The Wayland desktops this program captures and acts on, for messages.
constexpr const char* kSupportedWaylandDesktops = "GNOME、wlroots合成器（sway、Hyprland、river、labwc等）和提供远程桌面门户的桌面（如KDE Plasma）";

// The names execution_config.desktop_backend takes on this system, "auto"
// (the session's own choice) first.
std::vector<std::string> desktop_backend_names();

// A user's choice of backend instead of the session's own, for a desktop that
// offers several. Only the first desktop_session() of the process uses it;
// throws with a clear text for a name this system has no backend of.
void request_desktop_backend(const std::string& name);
// "auto" unless requested otherwise.
const std::string& requested_desktop_backend();

}  // namespace tenvik
