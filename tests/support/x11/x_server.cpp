#include "support/x11/x_server.h"

#include <X11/Xlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "support/child_process.h"
#include "support/wait_until.h"

namespace tenvik::testing {

namespace {

bool display_number_taken(int number) {
    return std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
           std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock");
}

bool answers(const std::string& name) {
    Display* display = XOpenDisplay(name.c_str());
    if (display) XCloseDisplay(display);
    return display != nullptr;
}

// The process that holds the display's lock: the server that answers there.
long lock_holder(int number) {
    std::ifstream lock("/tmp/.X" + std::to_string(number) + "-lock");
    long pid = -1;
    lock >> pid;
    return pid;
}

}  // namespace

StartedXServer start_x_server(const std::string& program, const std::vector<std::string>& arguments,
                              int first_number) {
    // Other tests (of other checkouts too) start servers meanwhile: a number
    // that was free a moment ago may be taken by the time ours starts, and
    // then another server answers there. Ours holds the lock or it is tried
    // on the next number.
    for (int number = first_number;; ++number) {
        if (display_number_taken(number)) continue;
        StartedXServer server{-1, ":" + std::to_string(number)};
        std::vector<std::string> argv{program, server.name};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        server.pid = start_process(argv);
        bool ended = false;
        bool ours = wait_until(
            [&] {
                ended = waitpid(server.pid, nullptr, WNOHANG) == server.pid;
                return ended || (lock_holder(number) == server.pid && answers(server.name));
            },
            30);
        if (ours && !ended) return server;
        if (!ended) stop_process(server.pid);
        if (number > first_number + 100) throw std::runtime_error(program + " did not start");
    }
}

}  // namespace tenvik::testing
