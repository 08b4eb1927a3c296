#include "agent/run_safety.h"

#include "agent/run_desktop.h"

namespace tenvik {

namespace {

const SafetySettings kOutsideARun{"", false, false};

// Written and read on the run's own thread only.
SafetySettings current = kOutsideARun;

}  // namespace

const SafetySettings& run_safety() { return current; }

RunSafetyScope::RunSafetyScope(SafetySettings settings) {
    current = std::move(settings);
    // Where an earlier run left the pointer, and what it captured, say nothing about this one.
    forget_hands_off_reference();
    set_run_area(std::nullopt);
}

RunSafetyScope::~RunSafetyScope() {
    current = kOutsideARun;
    set_run_area(std::nullopt);
}

}  // namespace tenvik
