#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tenvik::testing {

// Starts a program in the background with the test's environment, minus the
// named variables. When `input` is given it is written to the program's
// standard input, which is then closed. Standard output goes to /dev/null.
pid_t start_process(const std::vector<std::string>& argv, const std::vector<std::string>& unset_variables = {},
                    const std::string* input = nullptr);

// In a child just forked: goes into the working directory and becomes the
// program, or ends the child with status 126 (no such directory) or 127 (no
// such program).
[[noreturn]] void become_program(const std::vector<std::string>& argv, const std::string& working_directory);

// Ends a process started above (SIGTERM, then SIGKILL after a second) and reaps it.
void stop_process(pid_t pid);

struct CommandResult {
    int exit_code = -1;
    std::string output;  // standard output
};

// Runs a program to its end with `input` on its standard input.
CommandResult run_command(const std::vector<std::string>& argv, const std::string& input = "");

}  // namespace tenvik::testing
