/*
 * Reads and moves the pointer of the current X display, with a separate connection for each call.
 * Position and button state come from the same query on the root window, and movement is faked
 * through XTest.
 */
#include "support/x11_pointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <stdexcept>

namespace tenvik::testing {

namespace {

struct Connection {
    Display* display = XOpenDisplay(nullptr);
    Connection() {
        if (!display) throw std::runtime_error("cannot open the display");
    }
    ~Connection() { XCloseDisplay(display); }
};

}  // namespace

namespace {

struct PointerState {
    int x = 0;
    int y = 0;
    unsigned mask = 0;
};

PointerState pointer_state() {
    Connection connection;
    Window root, child;
    PointerState state;
    int window_x, window_y;
    XQueryPointer(connection.display, DefaultRootWindow(connection.display), &root, &child, &state.x, &state.y,
                  &window_x, &window_y, &state.mask);
    return state;
}

}  // namespace

std::pair<int, int> pointer_position() {
    PointerState state = pointer_state();
    return {state.x, state.y};
}

// The mask also carries modifiers and other buttons.
bool left_button_held() { return pointer_state().mask & Button1Mask; }

void move_pointer_as_user(int x, int y) {
    Connection connection;
    // Screen -1 means the one the pointer is on.
    XTestFakeMotionEvent(connection.display, -1, x, y, CurrentTime);
    // Makes the server process the motion before the connection closes.
    XSync(connection.display, False);
}

}  // namespace tenvik::testing
