#pragma once

#include <string>
#include <vector>

#include "platform/linux/dbus_connection.h"
#include "platform/linux/monitor_layout.h"

namespace tenvik::gnome {

using screencast::DisplayLayout;
using screencast::LogicalMonitor;

// org.gnome.Mutter.DisplayConfig.GetCurrentState, read. Throws with a clear text.
DisplayLayout read_display_layout(dbus::Connection& bus);

}  // namespace tenvik::gnome
