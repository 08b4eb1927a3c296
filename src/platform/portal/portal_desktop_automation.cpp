#include "platform/portal/portal_desktop_automation.h"

#include "platform/portal/shared_portal_session.h"

namespace tenvik::portal {

PortalDesktopAutomation::PortalDesktopAutomation()
    : RemoteDesktopAutomation([] { return shared_portal_session(); }, [] { end_shared_portal_session(); }) {}

}  // namespace tenvik::portal
