#include "support/x11_window.h"

#include <X11/Xlib.h>

#include <stdexcept>

#include "platform/x11/x11_display.h"

namespace tenvik::testing {

void ask_window_to_close(const std::string& window_id) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) throw std::runtime_error("cannot open the display");
    Window window = std::stoul(window_id);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    {
        // A window that has gone since it was listed (a dialog closed with its
        // parent) is already closed; Xlib would otherwise end the test.
        x11::ErrorTrap gone(display);
        XSendEvent(display, window, False, NoEventMask, &event);
        gone.failed();
    }
    XCloseDisplay(display);
}

}  // namespace tenvik::testing
