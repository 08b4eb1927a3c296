#pragma once

#include <sys/types.h>

#include <string>

namespace tenvik::testing {

// Starts a shell command line in the background (its last command exec'd, so
// that the process id is the program's), with its output and errors in a log
// file. Stop it with stop_process.
pid_t start_logged(const std::string& command_line, const std::string& log);

}  // namespace tenvik::testing
