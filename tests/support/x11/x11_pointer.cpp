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

std::pair<int, int> pointer_position() {
    Connection connection;
    Window root, child;
    int x = 0, y = 0, window_x, window_y;
    unsigned mask;
    XQueryPointer(connection.display, DefaultRootWindow(connection.display), &root, &child, &x, &y, &window_x,
                  &window_y, &mask);
    return {x, y};
}

void move_pointer_as_user(int x, int y) {
    Connection connection;
    XTestFakeMotionEvent(connection.display, -1, x, y, CurrentTime);
    XSync(connection.display, False);
}

}  // namespace tenvik::testing
