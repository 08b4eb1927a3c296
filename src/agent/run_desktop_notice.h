#pragma once

#include "settings/safety_settings.h"

namespace tenvik {

// At the start of each run: which desktop and backends the run goes
// through, and, where that desktop hides the user's pointer from programs,
// which of the run's safety switches cannot work and how to stop instead.
void announce_run_desktop(const SafetySettings& safety);

}  // namespace tenvik
