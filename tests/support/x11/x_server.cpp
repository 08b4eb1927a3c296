#include "support/x11/x_server.h"

#include <X11/Xlib.h>

#include <filesystem>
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

}  // namespace

StartedXServer start_x_server(const std::string& program, const std::vector<std::string>& arguments,
                              int first_number) {
    int number = first_number;
    while (display_number_taken(number)) ++number;
    StartedXServer server{-1, ":" + std::to_string(number)};
    std::vector<std::string> argv{program, server.name};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    server.pid = start_process(argv);
    if (!wait_until([&] { return answers(server.name); }, 30)) {
        stop_process(server.pid);
        throw std::runtime_error(program + " did not start on " + server.name);
    }
    return server;
}

}  // namespace tenvik::testing
