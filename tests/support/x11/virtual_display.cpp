/*
 * Runs an Xvfb server for the lifetime of the object and points DISPLAY at it. The previous value
 * is remembered first, and the destructor restores or unsets the variable before it stops the
 * server.
 */
#include "support/virtual_display.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "support/child_process.h"
#include "support/x11/x_server.h"

namespace tenvik::testing {

VirtualDisplay::VirtualDisplay(int width, int height, int dots_per_inch) {
    if (const char* current = std::getenv("DISPLAY")) {
        had_previous_display_ = true;
        previous_display_ = current;
    }
    std::vector<std::string> arguments{"-screen", "0", std::to_string(width) + "x" + std::to_string(height) + "x24",
                                       "-nolisten", "tcp", "-noreset"};
    if (dots_per_inch > 0) arguments.insert(arguments.end(), {"-dpi", std::to_string(dots_per_inch)});
    // The search starts between 40 and 239, so that parallel tests rarely try the same number:
    // process 1234 starts at 74.
    StartedXServer server = start_x_server("/usr/bin/Xvfb", arguments, 40 + static_cast<int>(getpid() % 200));
    pid_ = server.pid;
    name_ = server.name;
    setenv("DISPLAY", name_.c_str(), 1);
}

VirtualDisplay::~VirtualDisplay() {
    if (had_previous_display_) {
        setenv("DISPLAY", previous_display_.c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
    stop_process(pid_);
}

}  // namespace tenvik::testing
