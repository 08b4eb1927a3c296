#pragma once

#include <optional>

#include "platform/remote_desktop/remote_desktop_automation.h"

namespace tenvik::portal {

// The facility on a Wayland desktop through xdg-desktop-portal's
// remote-desktop session (KDE Plasma and the desktops without a backend of
// their own): the desktop asks the user's consent when the session starts.
class PortalDesktopAutomation : public remote_desktop::RemoteDesktopAutomation {
public:
    PortalDesktopAutomation();
    // Where the portal's streams carry the pointer as metadata; asked of the
    // portal once, without starting a session.
    bool sees_user_pointer() override;

private:
    std::optional<bool> sees_user_pointer_;
};

}  // namespace tenvik::portal
