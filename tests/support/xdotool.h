#pragma once

#include <string>
#include <vector>

namespace tenvik::testing {

// A window's place on the screen as X11 has it (device pixels).
struct WindowRectangle {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Runs xdotool with the arguments; its standard output.
std::string xdotool(const std::vector<std::string>& arguments);

// The ids of the visible windows with exactly this title.
std::vector<std::string> windows_titled(const std::string& title);

// The id of the visible window with exactly this title, or "".
std::string find_window(const std::string& title);

// The client area of the window with this id.
WindowRectangle window_geometry(const std::string& id);

// A left click at a point of the window (its own pixels), as a user's.
void click_in_window(const std::string& window, int x, int y);

}  // namespace tenvik::testing
