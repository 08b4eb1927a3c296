#pragma once

#include "platform/linux/dbus_connection.h"
#include "platform/linux/desktop_grid.h"

namespace tenvik::gnome {

// org.gnome.Mutter.DisplayConfig.GetCurrentState, read: each logical
// monitor with its first monitor's connector and current mode, and whether
// Mutter places them in logical pixels (fractional scaling on). Throws with a
// clear text.
DisplayLayout read_display_layout(dbus::Connection& bus);

}  // namespace tenvik::gnome
