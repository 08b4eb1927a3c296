#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "platform/active_window_history.h"
#include "platform/own_windows.h"
#include "platform/x11/x11_display.h"

// The window manager keeps the active window in the root's _NET_ACTIVE_WINDOW;
// a thread with a connection of its own notes every change, so that the
// user's window before ours is known when a run starts. Without a window
// manager the input focus at the start stands in for it.

namespace tenvik {

namespace {

constexpr int kFocusWaitMilliseconds = 3000;

Window as_window(NativeWindowHandle handle) { return static_cast<Window>(handle); }

// The root's child that holds the window: its frame under a window manager.
Window top_level_of(Display* display, Window window) {
    Window root = DefaultRootWindow(display);
    for (Window current = window;;) {
        Window root_return = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, current, &root_return, &parent, &children, &count)) return 0;
        if (children) XFree(children);
        if (parent == root || parent == 0) return current;
        current = parent;
    }
}

std::optional<Window> window_property(Display* display, Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &items, &after,
                           &data) != Success) {
        return std::nullopt;
    }
    std::optional<Window> value;
    if (data && type == XA_WINDOW && format == 32 && items == 1) value = *reinterpret_cast<Window*>(data);
    if (data) XFree(data);
    return value;
}

// Whether a window manager that keeps _NET_ACTIVE_WINDOW runs.
bool window_manager_runs(Display* display) {
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    return window_property(display, DefaultRootWindow(display), check).value_or(0) != 0;
}

class X11OwnWindows final : public OwnWindows {
public:
    ~X11OwnWindows() override {
        if (watcher_.joinable()) {
            char wake = 1;
            (void)!write(stop_pipe_[1], &wake, 1);
            watcher_.join();
        }
        for (int fd : stop_pipe_)
            if (fd >= 0) close(fd);
        if (display_) XCloseDisplay(display_);
    }

    void follow_active_window() override {
        std::lock_guard lock(mutex_);
        if (watcher_.joinable()) return;
        Display* display = connection();
        // Without a window manager the focus a program set itself is all there is.
        if (!window_manager_runs(display)) {
            Window focus = None;
            int revert = 0;
            XGetInputFocus(display, &focus, &revert);
            if (focus != None && focus != PointerRoot) note_active(focus);
        }
        if (pipe(stop_pipe_) != 0) throw std::runtime_error("无法创建窗口跟踪线程的管道");
        Display* watching = x11::open_display_surviving_server_loss();
        Window root = DefaultRootWindow(watching);
        active_atom_ = XInternAtom(watching, "_NET_ACTIVE_WINDOW", False);
        XSelectInput(watching, root, PropertyChangeMask);
        if (std::optional<Window> active = window_property(watching, root, active_atom_); active && *active)
            note_active(*active);
        XFlush(watching);
        watcher_ = std::thread(&X11OwnWindows::watch, this, watching);
    }

    void set_windows(const std::vector<NativeWindowHandle>& windows) override {
        std::lock_guard lock(mutex_);
        own_.clear();
        for (NativeWindowHandle handle : windows) own_.push_back(as_window(handle));
    }

    bool window_at(ScreenPoint point) override {
        std::lock_guard lock(mutex_);
        return own_window_at(point);
    }

    bool has_keyboard_focus() override {
        std::lock_guard lock(mutex_);
        if (own_.empty()) return false;
        Display* display = connection();
        Window focus = None;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        if (focus == None) return false;
        if (focus == PointerRoot) {
            // Keys go to whatever window the pointer is over.
            Window root = 0;
            Window child = 0;
            int x = 0, y = 0, window_x = 0, window_y = 0;
            unsigned mask = 0;
            XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &window_x, &window_y, &mask);
            return own_window_at({x, y});
        }
        return is_own_or_inside_own(focus);
    }

    bool return_focus() override {
        std::unique_lock lock(mutex_);
        Display* display = connection();
        std::optional<Window> target;
        for (NativeWindowHandle handle : history_.newest_first()) {
            Window candidate = as_window(handle);
            if (is_own_or_inside_own(candidate)) continue;
            x11::ErrorTrap trap(display);
            XWindowAttributes attributes;
            bool viewable = XGetWindowAttributes(display, candidate, &attributes) && attributes.map_state == IsViewable;
            if (!trap.failed() && viewable) {
                target = candidate;
                break;
            }
        }
        if (!target) return false;
        {
            x11::ErrorTrap trap(display);
            if (window_manager_runs(display)) {
                // Source 2, as a pager asks: window managers honour it without focus-stealing checks.
                XEvent event{};
                event.xclient.type = ClientMessage;
                event.xclient.window = *target;
                event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
                event.xclient.format = 32;
                event.xclient.data.l[0] = 2;
                event.xclient.data.l[1] = CurrentTime;
                XSendEvent(display, DefaultRootWindow(display), False,
                           SubstructureRedirectMask | SubstructureNotifyMask, &event);
            } else {
                XSetInputFocus(display, *target, RevertToPointerRoot, CurrentTime);
            }
            if (trap.failed()) return false;
        }
        for (int waited = 0; waited < kFocusWaitMilliseconds; waited += 10) {
            Window focus = None;
            int revert = 0;
            XGetInputFocus(display, &focus, &revert);
            if (focus != None && focus != PointerRoot && !is_own_or_inside_own(focus)) return true;
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            lock.lock();
        }
        return false;
    }

private:
    // The connection for the questions; opened on first use. Under mutex_.
    Display* connection() {
        if (!display_) display_ = x11::open_display_surviving_server_loss();
        return display_;
    }

    bool own_window_at(ScreenPoint point) {
        if (own_.empty()) return false;
        Display* display = connection();
        Window root = DefaultRootWindow(display);
        Window child = 0;
        int x = 0, y = 0;
        x11::ErrorTrap trap(display);
        XTranslateCoordinates(display, root, root, point.x, point.y, &x, &y, &child);
        if (child == 0) return false;
        for (Window own : own_) {
            if (top_level_of(display, own) == child) return true;
        }
        return false;
    }

    bool is_own_or_inside_own(Window window) {
        Display* display = connection();
        Window root = DefaultRootWindow(display);
        x11::ErrorTrap trap(display);
        for (Window current = window; current != 0 && current != root;) {
            if (std::find(own_.begin(), own_.end(), current) != own_.end()) return true;
            Window root_return = 0;
            Window parent = 0;
            Window* children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(display, current, &root_return, &parent, &children, &count)) return false;
            if (children) XFree(children);
            current = parent;
        }
        return false;
    }

    // Under mutex_.
    void note_active(Window window) { history_.note(static_cast<NativeWindowHandle>(window)); }

    void watch(Display* watching) {
        pollfd sources[2] = {{ConnectionNumber(watching), POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
        for (;;) {
            while (XPending(watching) > 0) {
                XEvent event;
                XNextEvent(watching, &event);
                if (event.type != PropertyNotify || event.xproperty.atom != active_atom_) continue;
                std::optional<Window> active =
                    window_property(watching, DefaultRootWindow(watching), active_atom_);
                if (active && *active) {
                    std::lock_guard lock(mutex_);
                    note_active(*active);
                }
            }
            if (poll(sources, 2, -1) < 0) continue;
            // A server that went away ends the watch.
            if (sources[1].revents || (sources[0].revents & (POLLHUP | POLLERR | POLLNVAL))) break;
        }
        XCloseDisplay(watching);
    }

    std::mutex mutex_;
    Display* display_ = nullptr;
    std::vector<Window> own_;
    ActiveWindowHistory history_;
    Atom active_atom_ = None;
    int stop_pipe_[2] = {-1, -1};
    std::thread watcher_;
};

}  // namespace

// Every Linux desktop's: on Wayland our windows go through Xwayland
// (ui/desktop_windows.h), so they are X11 windows there too.
std::shared_ptr<OwnWindows> make_native_own_windows() { return std::make_shared<X11OwnWindows>(); }

}  // namespace tenvik
