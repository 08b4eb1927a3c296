#include "support/window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <stdexcept>

#include "support/child_process.h"
#include "support/wait_until.h"

namespace tenvik::testing {

namespace {

// Whether the window manager frames a window mapped now. It announces itself
// on the root before it is ready for new windows, and a window mapped in
// between is never shown, so a window of the test's own is the proof.
bool frames_new_windows(Display* display) {
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(display, window);
    XSync(display, False);
    Atom frame_extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    bool framed = wait_until(
        [&] {
            Atom type = None;
            int format = 0;
            unsigned long items = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            bool found = XGetWindowProperty(display, window, frame_extents, 0, 4, False, XA_CARDINAL, &type, &format,
                                            &items, &after, &data) == Success &&
                         items == 4;
            if (data) XFree(data);
            return found;
        },
        2);
    XDestroyWindow(display, window);
    XSync(display, False);
    return framed;
}

}  // namespace

struct WindowManager::Connection {
    Display* display = nullptr;
    ~Connection() {
        if (display) XCloseDisplay(display);
    }
};

WindowManager::WindowManager() : proof_(std::make_unique<Connection>()) {
    pid_ = start_process({"/usr/bin/openbox", "--sm-disable"});
    proof_->display = XOpenDisplay(nullptr);
    if (!proof_->display || !wait_until([&] { return frames_new_windows(proof_->display); }, 30)) {
        stop_process(pid_);
        throw std::runtime_error("openbox did not start");
    }
}

WindowManager::~WindowManager() {
    stop_process(pid_);
    proof_.reset();
}

}  // namespace tenvik::testing
