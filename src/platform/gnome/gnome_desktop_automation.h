#pragma once

#include "platform/remote_desktop/remote_desktop_automation.h"

namespace tenvik::gnome {

// The facility on GNOME's Wayland desktop, through Mutter's own
// remote-desktop and screen-cast session (no consent dialog).
class GnomeDesktopAutomation : public remote_desktop::RemoteDesktopAutomation {
public:
    GnomeDesktopAutomation();
};

}  // namespace tenvik::gnome
