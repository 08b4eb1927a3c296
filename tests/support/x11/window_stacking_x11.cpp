/*
 * Tells which of two windows is higher in the X server's stacking order. Each window is traced up
 * to its ancestor directly below the root, because only siblings share one order, and both
 * ancestors are then looked up in the root's child list.
 */
#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

#include "support/window_stacking.h"

namespace tenvik::testing {

namespace {

// The root's child that holds the window: its frame under a window manager.
Window top_level_of(Display* display, Window window) {
    Window root = DefaultRootWindow(display);
    for (Window current = window;;) {
        Window root_return = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        // 0 is no window's id, so a failed query ends as "not found" in the caller.
        if (!XQueryTree(display, current, &root_return, &parent, &children, &count)) return 0;
        if (children) XFree(children);
        if (parent == root) return current;
        current = parent;
    }
}

}  // namespace

bool shown_above(NativeWindowHandle upper, NativeWindowHandle lower) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    Window upper_frame = top_level_of(display, static_cast<Window>(upper));
    Window lower_frame = top_level_of(display, static_cast<Window>(lower));
    Window root_return = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count);
    // Bottom first.
    std::vector<Window> stack(children, children + count);
    if (children) XFree(children);
    XCloseDisplay(display);
    auto upper_at = std::find(stack.begin(), stack.end(), upper_frame);
    auto lower_at = std::find(stack.begin(), stack.end(), lower_frame);
    // A later position is higher. The answer is false if either is missing or both share one
    // frame.
    return upper_at != stack.end() && lower_at != stack.end() && upper_at > lower_at;
}

}  // namespace tenvik::testing
