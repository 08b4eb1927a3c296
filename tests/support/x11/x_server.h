#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tenvik::testing {

// An X server started by a test: its process and its display name.
struct StartedXServer {
    pid_t pid = -1;
    std::string name;
};

// Starts `program` (Xvfb, Xephyr) on a free display number from `first_number`
// on, with the arguments after the display name, and waits until it answers;
// throws when it does not. Stop it with stop_process.
StartedXServer start_x_server(const std::string& program, const std::vector<std::string>& arguments,
                              int first_number);

}  // namespace tenvik::testing
