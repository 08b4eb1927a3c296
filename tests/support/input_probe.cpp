/*
 * Collects the window's output lines in lines_ and searches them. The waiting methods take lines
 * in short rounds until their condition holds, the deadline passes or the window has gone.
 */
#include "support/input_probe.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace tenvik::testing {

bool InputProbe::wait_for(const std::string& prefix, double timeout_seconds) {
    auto starts = [&](const std::string& line) { return line.starts_with(prefix); };
    // Lines taken earlier count too, so a match from before the call succeeds at once unless
    // clear() came between.
    if (std::any_of(lines_.begin(), lines_.end(), starts)) return true;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        std::optional<std::vector<std::string>> more = new_lines(20);
        if (!more) return false;
        // The whole batch is kept, including lines after the match, for later calls.
        lines_.insert(lines_.end(), more->begin(), more->end());
        if (std::any_of(more->begin(), more->end(), starts)) return true;
    }
    return false;
}

bool InputProbe::wait_for_lines(std::size_t count, double timeout_seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_seconds);
    while (lines_.size() < count && std::chrono::steady_clock::now() < deadline) {
        std::optional<std::vector<std::string>> more = new_lines(20);
        if (!more) return false;
        lines_.insert(lines_.end(), more->begin(), more->end());
    }
    return lines_.size() >= count;
}

std::optional<std::pair<int, int>> InputProbe::first_left_press(double timeout_seconds) {
    // The space after the 1 keeps out buttons such as 10.
    if (!wait_for("press 1 ", timeout_seconds)) return std::nullopt;
    for (const std::string& line : lines_) {
        int x = 0;
        int y = 0;
        if (std::sscanf(line.c_str(), "press 1 %d %d", &x, &y) == 2) return std::pair{x, y};
    }
    return std::nullopt;
}

}  // namespace tenvik::testing
