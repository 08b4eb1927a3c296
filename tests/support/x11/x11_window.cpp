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

// Asked of the X server: xdotool's own geometry is off by the frame under a
// window manager that reparents (Mutter's Xwayland windows).
WindowArea window_area(const std::string& window_id) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) throw std::runtime_error("cannot open the display");
    Window window = std::stoul(window_id);
    WindowArea area;
    {
        // A window that has gone tells nothing; Xlib would otherwise end the test.
        x11::ErrorTrap gone(display);
        XWindowAttributes attributes{};
        Window child = 0;
        if (XGetWindowAttributes(display, window, &attributes)) {
            area.width = attributes.width;
            area.height = attributes.height;
            XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &area.x, &area.y, &child);
        }
        gone.failed();
    }
    XCloseDisplay(display);
    return area;
}

}  // namespace tenvik::testing
