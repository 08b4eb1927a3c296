#pragma once

#include <memory>
#include <vector>

#include "platform/screen_types.h"

namespace tenvik {

// The windows this program shows (the control window, the log console, a
// message box), as the desktop's window system sees them, so that a run never
// sends its input into them. Points are screen pixels: the grid of
// screenshots and pointer input, whatever scaling the toolkit applies to its
// own windows. A program that registers no window (the console entry) gets
// "no" to every question. Calls may come from any thread.
//
// A backend for another window system implements these five calls; the
// handles are the toolkit's native window ids (X11 windows, HWNDs, ...).
class OwnWindows {
public:
    virtual ~OwnWindows() = default;

    // Starts noting which window the system makes active, so that the user's
    // own window before ours is known; call before the program's first window shows.
    virtual void follow_active_window() = 0;
    // The program's top-level windows from now on.
    virtual void set_windows(const std::vector<NativeWindowHandle>& windows) = 0;
    // Whether a press at the point would land on one of them (frame and title bar included).
    virtual bool window_at(ScreenPoint point) = 0;
    // Whether key presses would now go into one of them.
    virtual bool has_keyboard_focus() = 0;
    // Gives the keyboard focus back to the window the system made active last
    // that is not one of ours, and waits briefly until it has it. False when
    // there is no such window or it did not take the focus.
    virtual bool return_focus() = 0;
};

// The process-wide service, made on first use from the system's backend.
OwnWindows& own_windows();

// Replaces the process-wide service (tests install a stand-in); nullptr goes
// back to the system's backend on next use.
void set_own_windows_service(std::shared_ptr<OwnWindows> service);

// The system's own backend.
std::shared_ptr<OwnWindows> make_native_own_windows();

}  // namespace tenvik
