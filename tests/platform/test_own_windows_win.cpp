// ctest-labels: win32
//
// The program's own windows as Windows sees them: where a press would land,
// where keys would go, and giving the foreground back to the user's window.
// The windows are plain Win32 windows made here, with a frame and a title bar.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/own_windows.h"
#include "platform/win/win_virtual_screen.h"
#include "support/wait_until.h"
#include "support/win/message_pump.h"

namespace tenvik {
namespace {

using testing::pump_messages;
using testing::wait_until;

// A framed top-level window whose frame has its top left corner at x, y.
class FramedWindow {
public:
    FramedWindow(const wchar_t* title, int x, int y, int width, int height) {
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = DefWindowProcW;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        window_class.lpszClassName = L"TenvikOwnWindowsTest";
        RegisterClassW(&window_class);
        handle_ = CreateWindowExW(0, window_class.lpszClassName, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, width,
                                  height, nullptr, nullptr, window_class.hInstance, nullptr);
        pump_messages(std::chrono::milliseconds(200));
    }
    ~FramedWindow() { DestroyWindow(handle_); }
    FramedWindow(const FramedWindow&) = delete;
    FramedWindow& operator=(const FramedWindow&) = delete;

    HWND handle() const { return handle_; }
    NativeWindowHandle native() const { return reinterpret_cast<NativeWindowHandle>(handle_); }

    // The client area's top left corner in screen pixels (the virtual screen's corner is 0, 0).
    ScreenPoint client_corner() const {
        POINT origin{0, 0};
        ClientToScreen(handle_, &origin);
        win::VirtualScreen screen = win::virtual_screen();
        return {origin.x - screen.left, origin.y - screen.top};
    }

    // As a user's click on it would.
    void activate() const {
        SetForegroundWindow(handle_);
        EXPECT_TRUE(wait_until(
            [&] {
                pump_messages(std::chrono::milliseconds(10));
                return GetForegroundWindow() == handle_;
            },
            10))
            << "the window did not come to the foreground";
    }

private:
    HWND handle_ = nullptr;
};

class OwnWindowsWin : public ::testing::Test {
protected:
    std::shared_ptr<OwnWindows> service_ = make_native_own_windows();
};

TEST_F(OwnWindowsWin, APressLandsOnAnOwnWindowAnywhereOnItsFrameAndNowhereElse) {
    FramedWindow own(L"own", 100, 100, 400, 300);
    FramedWindow other(L"other", 700, 100, 300, 300);
    ScreenPoint corner = own.client_corner();
    EXPECT_FALSE(service_->window_at({corner.x + 100, corner.y + 100})) << "nothing is registered yet";
    service_->set_windows({own.native()});

    EXPECT_TRUE(service_->window_at({corner.x + 100, corner.y + 100}));
    EXPECT_TRUE(service_->window_at({corner.x + 10, corner.y - 5})) << "the title bar is the window's too";
    EXPECT_FALSE(service_->window_at({corner.x + 700, corner.y + 100})) << "that is the other window";
    EXPECT_FALSE(service_->window_at({corner.x + 500, corner.y + 500}));

    // Another window over it covers the point.
    SetWindowPos(other.handle(), HWND_TOP, 200, 200, 300, 300, SWP_SHOWWINDOW);
    pump_messages(std::chrono::milliseconds(200));
    EXPECT_FALSE(service_->window_at({corner.x + 200, corner.y + 200}));
    EXPECT_TRUE(service_->window_at({corner.x + 20, corner.y + 20}));
}

TEST_F(OwnWindowsWin, KeysGoIntoAnOwnWindowWhenItIsInTheForeground) {
    FramedWindow own(L"own", 100, 100, 400, 300);
    FramedWindow other(L"other", 700, 100, 300, 300);
    service_->set_windows({own.native()});
    own.activate();
    EXPECT_TRUE(service_->has_keyboard_focus());
    other.activate();
    EXPECT_FALSE(service_->has_keyboard_focus());
}

// The user worked in one window and pressed start in ours: the foreground
// goes back to the user's window.
TEST_F(OwnWindowsWin, TheForegroundGoesBackToTheUsersWindowBeforeOurs) {
    FramedWindow users(L"user's", 700, 100, 300, 250);
    users.activate();
    service_->follow_active_window();
    FramedWindow own(L"own", 100, 100, 400, 300);
    service_->set_windows({own.native()});
    own.activate();
    ASSERT_TRUE(service_->has_keyboard_focus());

    EXPECT_TRUE(service_->return_focus());
    EXPECT_EQ(GetForegroundWindow(), users.handle());
    EXPECT_FALSE(service_->has_keyboard_focus());
}

TEST_F(OwnWindowsWin, WithoutTheUsersWindowThereIsNoForegroundToGiveBack) {
    FramedWindow own(L"own", 100, 100, 400, 300);
    own.activate();
    service_->follow_active_window();
    service_->set_windows({own.native()});
    EXPECT_FALSE(service_->return_focus());
    EXPECT_TRUE(service_->has_keyboard_focus());
}

}  // namespace
}  // namespace tenvik
