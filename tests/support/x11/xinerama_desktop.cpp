/*
 * Starts a nested Xephyr server on construction and points this process's DISPLAY at it, then
 * undoes both on destruction. Programs started in between inherit the changed variable.
 */
#include "support/xinerama_desktop.h"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "support/child_process.h"
#include "support/x11/x_server.h"

namespace tenvik::testing {

XineramaDesktop::XineramaDesktop(const std::vector<ScreenRect>& heads) {
    const char* outer = std::getenv("DISPLAY");
    if (!outer) throw std::runtime_error("Xephyr needs a display to show in");
    outer_display_ = outer;
    std::vector<std::string> arguments{"+xinerama", "-extension", "RANDR"};
    for (const ScreenRect& head : heads) {
        arguments.insert(arguments.end(), {"-origin", std::to_string(head.left) + "," + std::to_string(head.top),
                                           "-screen", std::to_string(head.width) + "x" + std::to_string(head.height)});
    }
    arguments.insert(arguments.end(), {"-nolisten", "tcp", "-noreset"});
    // The number stays within 300 to 499: pid 1234 gives 334.
    StartedXServer server = start_x_server("/usr/bin/Xephyr", arguments, 300 + static_cast<int>(getpid() % 200));
    pid_ = server.pid;
    setenv("DISPLAY", server.name.c_str(), 1);
}

XineramaDesktop::~XineramaDesktop() {
    // DISPLAY names the outer server again before the nested one stops, so it does not point at a
    // dead server.
    setenv("DISPLAY", outer_display_.c_str(), 1);
    stop_process(pid_);
}

}  // namespace tenvik::testing
