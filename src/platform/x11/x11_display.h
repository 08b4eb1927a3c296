#pragma once

#include <X11/Xlib.h>

#include <string>

namespace tenvik::x11 {

// Opens a connection to the display named by DISPLAY; throws with a clear text
// when that fails.
Display* open_display_or_throw();

// The same, for a connection that a long-lived object keeps: when the X
// server goes away first (the end of a session, a test's own display), the
// calls on it fail quietly instead of ending the process.
Display* open_display_surviving_server_loss();

// X errors of requests made between begin and end on the calling thread are
// recorded instead of ending the process.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display);
    ~ErrorTrap();
    // Syncs with the server and reports whether an error arrived since construction.
    bool failed();
    int error_code() const;

private:
    Display* display_;
};

}  // namespace tenvik::x11
