// ctest-labels: x11
//
// The program's own windows as X11 and a real window manager see them:
// where a press would land, where keys would go, and giving the focus back
// to the user's window. The windows are plain X windows made here; the
// window manager frames and focuses them as it does any program's.
#include <gtest/gtest.h>
// After gtest: X11's macros (None, Bool, Status) would break its headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/own_windows.h"
#include "support/virtual_display.h"
#include "support/wait_until.h"
#include "support/window_manager.h"

namespace tenvik {
namespace {

using testing::wait_until;

class OwnWindowsX11 : public ::testing::Test {
protected:
    void SetUp() override {
        display_ = XOpenDisplay(nullptr);
        ASSERT_TRUE(display_);
        service_ = make_native_own_windows();
    }
    void TearDown() override {
        service_.reset();
        XCloseDisplay(display_);
    }

    // A mapped window at the place asked for, once the window manager has framed it.
    Window open_window(const std::string& name, int x, int y, int width, int height) {
        Window window = XCreateSimpleWindow(display_, DefaultRootWindow(display_), x, y, width, height, 0, 0,
                                            WhitePixel(display_, DefaultScreen(display_)));
        XStoreName(display_, window, name.c_str());
        XSizeHints hints{};
        hints.flags = USPosition | USSize;
        hints.x = x;
        hints.y = y;
        hints.width = width;
        hints.height = height;
        XSetWMNormalHints(display_, window, &hints);
        XMapWindow(display_, window);
        XSync(display_, False);
        // Framed and shown; then its frame goes where it asked to be, which a
        // window manager's placement may have overruled.
        EXPECT_TRUE(wait_until([&] { return frame_extents(window) && viewable(window); }, 10)) << name << " not framed";
        XMoveWindow(display_, window, x, y);
        XSync(display_, False);
        EXPECT_TRUE(wait_until([&] { return frame_corner(window) == std::make_pair(x, y); }, 10))
            << name << " was not moved where it asked to be: " << where(window);
        return window;
    }

    // The top left corner of the window's frame on the screen.
    std::pair<int, int> frame_corner(Window window) {
        std::optional<std::vector<long>> extents = frame_extents(window);
        int left = 0, top = 0;
        Window child = 0;
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &left, &top, &child);
        if (!extents) return {left, top};
        return {left - static_cast<int>((*extents)[0]), top - static_cast<int>((*extents)[2])};
    }

    std::string where(Window window) {
        int left = 0, top = 0;
        Window child = 0;
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &left, &top, &child);
        std::optional<std::vector<long>> extents = frame_extents(window);
        return "at " + std::to_string(left) + "," + std::to_string(top) +
               (extents ? " frame " + std::to_string((*extents)[0]) + "," + std::to_string((*extents)[2]) : " no frame") +
               (viewable(window) ? " viewable" : " not viewable");
    }

    // Left, right, top and bottom of the frame around the window.
    std::optional<std::vector<long>> frame_extents(Window window) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        Atom property = XInternAtom(display_, "_NET_FRAME_EXTENTS", False);
        std::optional<std::vector<long>> extents;
        if (XGetWindowProperty(display_, window, property, 0, 4, False, XA_CARDINAL, &type, &format, &items, &after,
                               &data) == Success &&
            items == 4) {
            const long* values = reinterpret_cast<const long*>(data);
            extents = std::vector<long>(values, values + 4);
        }
        if (data) XFree(data);
        return extents;
    }

    bool viewable(Window window) {
        XWindowAttributes attributes;
        return XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable;
    }

    // As a user's click on it would: through the window manager.
    void activate(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;
        XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
        XSync(display_, False);
        EXPECT_TRUE(wait_until([&] { return focus() == window; }, 10)) << "the window did not get the focus";
    }

    Window focus() {
        Window focused = None;
        int revert = 0;
        XGetInputFocus(display_, &focused, &revert);
        return focused;
    }

    testing::VirtualDisplay screen_{1280, 800};
    testing::WindowManager window_manager_;
    Display* display_ = nullptr;
    std::shared_ptr<OwnWindows> service_;
};

TEST_F(OwnWindowsX11, APressLandsOnAnOwnWindowAnywhereOnItsFrameAndNowhereElse) {
    Window own = open_window("own", 100, 100, 400, 300);
    Window other = open_window("other", 700, 100, 300, 300);
    EXPECT_FALSE(service_->window_at({200, 200})) << "nothing is registered yet";
    service_->set_windows({static_cast<NativeWindowHandle>(own)});

    // Where the window manager put the window's contents.
    int left = 0, top = 0;
    Window child = 0;
    XTranslateCoordinates(display_, own, DefaultRootWindow(display_), 0, 0, &left, &top, &child);
    // The window manager may still be settling the windows: asked until it holds.
    EXPECT_TRUE(wait_until([&] { return service_->window_at({left + 100, top + 100}); }, 10)) << where(own);
    EXPECT_TRUE(service_->window_at({left + 399, top + 299}));
    EXPECT_TRUE(service_->window_at({left + 100, top - 5})) << "the title bar is the window's too";
    EXPECT_FALSE(service_->window_at({left + 700, top + 100}));
    EXPECT_FALSE(service_->window_at({left + 500, top + 500}));

    // Another window over it covers the point.
    XMoveWindow(display_, other, left + 100, top + 100);
    XRaiseWindow(display_, other);
    XSync(display_, False);
    EXPECT_TRUE(wait_until([&] { return !service_->window_at({left + 200, top + 200}); }, 10));
    EXPECT_TRUE(wait_until([&] { return service_->window_at({left + 20, top + 20}); }, 10));
}

TEST_F(OwnWindowsX11, KeysGoIntoAnOwnWindowWhenItHasTheFocus) {
    Window own = open_window("own", 100, 100, 400, 300);
    Window other = open_window("other", 700, 100, 300, 300);
    service_->set_windows({static_cast<NativeWindowHandle>(own)});
    activate(own);
    EXPECT_TRUE(service_->has_keyboard_focus());
    activate(other);
    EXPECT_FALSE(service_->has_keyboard_focus());
}

// The user worked in one window and pressed start in ours: the focus goes
// back to the user's window, the most recent one that is not ours.
TEST_F(OwnWindowsX11, TheFocusGoesBackToTheUsersWindowBeforeOurs) {
    service_->follow_active_window();
    Window older = open_window("older", 700, 400, 300, 300);
    Window users = open_window("user's", 700, 100, 300, 250);
    activate(older);
    activate(users);
    Window own = open_window("own", 100, 100, 400, 300);
    Window second_own = open_window("own log", 100, 450, 400, 300);
    service_->set_windows({static_cast<NativeWindowHandle>(own), static_cast<NativeWindowHandle>(second_own)});
    activate(second_own);
    activate(own);
    ASSERT_TRUE(service_->has_keyboard_focus());

    EXPECT_TRUE(service_->return_focus());
    EXPECT_EQ(focus(), users);
    EXPECT_FALSE(service_->has_keyboard_focus());
}

TEST_F(OwnWindowsX11, WithoutAnotherWindowThereIsNoFocusToGiveBack) {
    service_->follow_active_window();
    Window own = open_window("own", 100, 100, 400, 300);
    service_->set_windows({static_cast<NativeWindowHandle>(own)});
    activate(own);
    EXPECT_FALSE(service_->return_focus());
    EXPECT_TRUE(service_->has_keyboard_focus());
}

}  // namespace
}  // namespace tenvik
