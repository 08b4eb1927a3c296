#pragma once

#include <string>
#include <vector>

namespace tenvik::testing {

// Asks the window (its id as xdotool prints it) to close, the way a window
// manager does when the user clicks its close button: a WM_DELETE_WINDOW
// message, which the program answers with its own close handling.
void ask_window_to_close(const std::string& window_id);

struct WindowArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Where the window lies on the X screen and how large it is.
WindowArea window_area(const std::string& window_id);

}  // namespace tenvik::testing
