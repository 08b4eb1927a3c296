#include "platform/x11/x11_display.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace tenvik::x11 {

namespace {

thread_local int trapped_error_code = 0;
thread_local int trap_depth = 0;

int record_error(Display*, XErrorEvent* event) {
    // Outside a trap an error has no caller waiting for it; it must not end the process.
    if (trap_depth > 0) trapped_error_code = event->error_code;
    return 0;
}

// Installed again at every connection and trap, not once: Qt's X11 set-up
// puts its own handler in place, which would leave our traps blind.
void install_error_handler() { XSetErrorHandler(record_error); }

// The process-wide step of a lost connection; what ends the process is each
// connection's own exit handler, which stays Xlib's (exit) but for the
// connections opened to survive.
int report_lost_connection(Display* display) {
    std::fprintf(stderr, "X connection to %s broken\n", DisplayString(display));
    return 0;
}

void carry_on(Display*, void*) {}

}  // namespace

Display* open_display_surviving_server_loss() {
    Display* display = open_display_or_throw();
    XSetIOErrorHandler(report_lost_connection);
    XSetIOErrorExitHandler(display, carry_on, nullptr);
    return display;
}

Display* open_display_or_throw() {
    install_error_handler();
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        const char* name = std::getenv("DISPLAY");
        throw std::runtime_error(std::string("无法连接X显示服务器 (DISPLAY=") + (name ? name : "未设置") + ")");
    }
    return display;
}

ErrorTrap::ErrorTrap(Display* display) : display_(display) {
    install_error_handler();
    XSync(display_, False);
    ++trap_depth;
    trapped_error_code = 0;
}

ErrorTrap::~ErrorTrap() {
    XSync(display_, False);
    --trap_depth;
}

bool ErrorTrap::failed() {
    XSync(display_, False);
    return trapped_error_code != 0;
}

int ErrorTrap::error_code() const { return trapped_error_code; }

}  // namespace tenvik::x11
