#pragma once

#include <atomic>

namespace tenvik {

// The stop request, tested at the top of every step.
extern std::atomic<bool> should_exit;

// SIGINT: announces the interrupt and sets should_exit; nothing else.
void signal_handler(int sig);

// Once per process before either entry runs: clears the stop flag, notes the
// operating-system name, installs the interrupt handler and loads the settings.
// Throws when a start-up setting is missing.
void init_agent_core();

}  // namespace tenvik
