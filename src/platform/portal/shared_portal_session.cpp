/*
 * Holds the process's portal session in one static holder, through which both functions obtain or
 * end it.
 */
#include "platform/portal/shared_portal_session.h"

#include "platform/remote_desktop/shared_session.h"

namespace tenvik::portal {

namespace {

remote_desktop::SharedSession<PortalSession> shared;

}  // namespace

std::shared_ptr<PortalSession> shared_portal_session() { return shared.get(); }

void end_shared_portal_session() { shared.end(); }

}  // namespace tenvik::portal
