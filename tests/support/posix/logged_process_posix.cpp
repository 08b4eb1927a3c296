/*
 * Hands the shell one line that sends standard error to the same log as standard output.
 */
#include "support/logged_process.h"

#include "support/child_process.h"

namespace tenvik::testing {

pid_t start_logged(const std::string& command_line, const std::string& log) {
    return start_process({"/bin/sh", "-c", "exec " + command_line + " >" + log + " 2>&1"});
}

}  // namespace tenvik::testing
