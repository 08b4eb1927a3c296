#include "platform/x11/x11_display.h"

#include <cstdlib>
#include <mutex>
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

void install_error_handler_once() {
    static std::once_flag installed;
    std::call_once(installed, [] { XSetErrorHandler(record_error); });
}

}  // namespace

Display* open_display_or_throw() {
    install_error_handler_once();
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        const char* name = std::getenv("DISPLAY");
        throw std::runtime_error(std::string("无法连接X显示服务器 (DISPLAY=") + (name ? name : "未设置") + ")");
    }
    return display;
}

ErrorTrap::ErrorTrap(Display* display) : display_(display) {
    install_error_handler_once();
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
