/*
 * Runs the remote-desktop automation over the portal by giving the base class one function that
 * fetches the shared session and another that ends it.
 */
#include "platform/portal/portal_desktop_automation.h"

#include "platform/portal/shared_portal_session.h"

namespace tenvik::portal {

PortalDesktopAutomation::PortalDesktopAutomation()
    : RemoteDesktopAutomation([] { return shared_portal_session(); }, [] { end_shared_portal_session(); }) {}

bool PortalDesktopAutomation::sees_user_pointer() {
    if (!sees_user_pointer_) {
        dbus::Connection bus;
        sees_user_pointer_ = portal_reports_pointer(bus);
    }
    return *sees_user_pointer_;
}

}  // namespace tenvik::portal
