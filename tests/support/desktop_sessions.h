#pragma once

#include "platform/desktop_session.h"

namespace tenvik::testing {

// One session of each kind the program tells apart: X11, the Wayland
// desktop it has backends for, and another Wayland desktop.
inline const DesktopSession kX11Session{"X11", false, ""};
inline const DesktopSession kGnomeWaylandSession{"GNOME（Wayland）", true, ""};
inline const DesktopSession kOtherWaylandSession{"KDE（Wayland）", true, "Tenvik在Wayland上目前只支持GNOME"};

}  // namespace tenvik::testing
