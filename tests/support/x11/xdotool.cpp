/*
 * Runs the xdotool program as a child process for each request and turns the text it prints into
 * window ids and numbers. The ids stay strings and are passed back unchanged as arguments. Nothing
 * is cached between calls, so a result describes the moment of its own run.
 */
#include "support/xdotool.h"

#include <sstream>

#include "support/child_process.h"

namespace tenvik::testing {

std::string xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"/usr/bin/xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return run_command(argv).output;
}

std::vector<std::string> windows_titled(const std::string& title) {
    std::istringstream ids(xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"}));
    std::vector<std::string> found;
    // Splits on whitespace, so empty output gives an empty list.
    for (std::string id; ids >> id;) found.push_back(id);
    return found;
}

std::string find_window(const std::string& title) {
    std::vector<std::string> found = windows_titled(title);
    return found.empty() ? "" : found.front();
}

WindowRectangle window_geometry(const std::string& id) {
    std::istringstream shell(xdotool({"getwindowgeometry", "--shell", id}));
    WindowRectangle rectangle;
    for (std::string line; std::getline(shell, line);) {
        // Cuts the matched prefix off: "WIDTH=520" loses six characters and yields 520. A value
        // whose line is absent stays 0.
        auto value = [&](const char* name) { return std::stoi(line.substr(std::string(name).size())); };
        if (line.starts_with("X=")) rectangle.x = value("X=");
        if (line.starts_with("Y=")) rectangle.y = value("Y=");
        if (line.starts_with("WIDTH=")) rectangle.width = value("WIDTH=");
        if (line.starts_with("HEIGHT=")) rectangle.height = value("HEIGHT=");
    }
    return rectangle;
}

void click_in_window(const std::string& window, int x, int y) {
    xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
}

}  // namespace tenvik::testing
