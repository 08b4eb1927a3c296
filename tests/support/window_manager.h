#pragma once

#include <sys/types.h>

#include <memory>

namespace tenvik::testing {

// A real window manager (Openbox) on the current DISPLAY until the end of the
// scope, as every desktop has one: it frames, places and focuses windows and
// keeps the root's _NET_ACTIVE_WINDOW. Waits until it manages the screen;
// throws when it does not start.
class WindowManager {
public:
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

private:
    pid_t pid_ = -1;
    // The connection that proved the window manager ready, kept open: the
    // server would otherwise give its window ids to the next client while
    // the window manager may still hold state of the proof's window.
    struct Connection;
    std::unique_ptr<Connection> proof_;
};

}  // namespace tenvik::testing
