#pragma once

#include "common/stop_flag.h"

namespace tenvik {

// should_exit, the stop request tested at the top of every step, is declared
// in common/stop_flag.h so that waits below the agent can end early on it.

// SIGINT: sets should_exit (the interrupt is announced outside signal context).
void signal_handler(int sig);

// Once per process before either entry runs: clears the stop flag, notes the
// operating-system name, installs the interrupt handler and loads the settings.
// Throws when a start-up setting is missing or out of range.
void init_agent_core();

}  // namespace tenvik
