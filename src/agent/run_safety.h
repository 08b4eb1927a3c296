#pragma once

#include "settings/safety_settings.h"

namespace tenvik {

// The safety switches of the run under way, set by the run loop for the
// length of a run. Outside a run nothing is switched: the facility acts, no
// chord is refused and the pointer is not watched.
const SafetySettings& run_safety();

// Puts the switches in force until it goes out of scope.
class RunSafetyScope {
public:
    explicit RunSafetyScope(SafetySettings settings);
    ~RunSafetyScope();
    RunSafetyScope(const RunSafetyScope&) = delete;
    RunSafetyScope& operator=(const RunSafetyScope&) = delete;
};

}  // namespace tenvik
