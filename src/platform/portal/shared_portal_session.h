#pragma once

#include <memory>

#include "platform/portal/portal_session.h"

namespace tenvik::portal {

// The one portal session of the process, which the desktop automation and
// the clipboard share: opened on first use and kept for the run, so that the
// consent dialog comes once a run.
std::shared_ptr<PortalSession> shared_portal_session();

// Ends it (the desktop's screen-sharing indicator goes away); the next use
// opens a new one.
void end_shared_portal_session();

}  // namespace tenvik::portal
