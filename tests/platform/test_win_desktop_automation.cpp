// ctest-labels: win32
//
// The Windows desktop automation facility against real Win32: GDI capture of a
// pattern the test paints, and SendInput pointer and key input received by
// the input probe window.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include "platform/clipboard.h"
#include "platform/desktop_automation.h"
#include "platform/process_info.h"
#include "support/input_probe.h"
#include "support/wait_until.h"
#include "support/win/message_pump.h"

namespace tenvik {
namespace {

using Lines = std::vector<std::string>;

int screen_width() { return GetSystemMetrics(SM_CXVIRTUALSCREEN); }
int screen_height() { return GetSystemMetrics(SM_CYVIRTUALSCREEN); }

using testing::pump_messages;

// A topmost window showing three bands of plain colour, red, green and blue
// from left to right, at a known place.
class PatternWindow {
public:
    static constexpr RECT kPlace{200, 150, 500, 250};

    PatternWindow() {
        WNDCLASSW window_class{};
        window_class.lpfnWndProc = paint;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = L"TenvikPatternWindow";
        RegisterClassW(&window_class);
        window_ = CreateWindowExW(WS_EX_TOPMOST, window_class.lpszClassName, L"pattern", WS_POPUP | WS_VISIBLE,
                                  kPlace.left, kPlace.top, kPlace.right - kPlace.left, kPlace.bottom - kPlace.top,
                                  nullptr, nullptr, window_class.hInstance, nullptr);
        pump_messages(std::chrono::milliseconds(500));
    }
    ~PatternWindow() { DestroyWindow(window_); }

private:
    static LRESULT CALLBACK paint(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message != WM_PAINT) return DefWindowProcW(window, message, wparam, lparam);
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(window, &paint);
        const COLORREF colours[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
        for (int band = 0; band < 3; ++band) {
            RECT area{band * 100, 0, band * 100 + 100, 100};
            HBRUSH brush = CreateSolidBrush(colours[band]);
            FillRect(dc, &area, brush);
            DeleteObject(brush);
        }
        EndPaint(window, &paint);
        return 0;
    }

    HWND window_;
};

TEST(WindowsCapture, TheScreenshotCoversTheVirtualScreenAndShowsWhatIsOnIt) {
    PatternWindow pattern;
    std::shared_ptr<DesktopAutomation> automation = make_native_desktop_automation();
    RgbImage shot = automation->screenshot();
    ASSERT_EQ(shot.width, screen_width());
    ASSERT_EQ(shot.height, screen_height());
    ASSERT_EQ(shot.pixels.size(), static_cast<std::size_t>(shot.width) * shot.height * 3);
    auto pixel = [&](int x, int y) {
        const unsigned char* p = &shot.pixels[(static_cast<std::size_t>(y) * shot.width + x) * 3];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    int top = PatternWindow::kPlace.top;
    int left = PatternWindow::kPlace.left;
    EXPECT_EQ(pixel(left + 50, top + 50), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(pixel(left + 150, top + 50), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(pixel(left + 250, top + 50), (std::vector<int>{0, 0, 255}));
    // The band edges sit on the pixels where they were painted.
    EXPECT_EQ(pixel(left + 99, top + 99), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(pixel(left + 100, top), (std::vector<int>{0, 255, 0}));
}

class WindowsInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        automation_ = make_native_desktop_automation();
        probe_ = std::make_unique<testing::InputProbe>();
    }

    // Waits until the probe has printed `count` lines (or a moment passed).
    const Lines& lines_after(std::size_t count) {
        for (int i = 0; i < 100 && probe_->lines().size() < count; ++i) probe_->wait_for("\x01", 0.05);
        return probe_->lines();
    }

    std::shared_ptr<DesktopAutomation> automation_;
    std::unique_ptr<testing::InputProbe> probe_;
};

TEST_F(WindowsInputTest, ClicksLandWhereThePointerWasMoved) {
    automation_->move_to(320, 540, 0.05);
    automation_->click();
    EXPECT_EQ(lines_after(2), Lines({"press 1 320 540", "release 1 320 540"}));
    probe_->clear();

    automation_->move_to(100, 200, 0);
    automation_->double_click();
    automation_->right_click();
    EXPECT_EQ(lines_after(6), Lines({"press 1 100 200", "release 1 100 200", "press 1 100 200", "release 1 100 200",
                                     "press 3 100 200", "release 3 100 200"}));
}

TEST_F(WindowsInputTest, APointOffTheScreenGoesToTheNearestPointOnIt) {
    automation_->move_to(38400, 540, 0);
    automation_->click();
    automation_->move_to(-500, 100000, 0);
    automation_->click();
    std::string right = std::to_string(screen_width() - 1);
    std::string bottom = std::to_string(screen_height() - 1);
    EXPECT_EQ(lines_after(4), Lines({"press 1 " + right + " 540", "release 1 " + right + " 540",
                                     "press 1 0 " + bottom, "release 1 0 " + bottom}));
}

TEST_F(WindowsInputTest, ButtonDownDragAndWheel) {
    automation_->move_to(128, 72, 0);
    automation_->mouse_down();
    automation_->move_to(640, 360, 0.05);
    automation_->mouse_up();
    automation_->move_to(300, 300, 0);
    automation_->drag_to(400, 350, 0.05);
    EXPECT_EQ(lines_after(4), Lines({"press 1 128 72", "release 1 640 360", "press 1 300 300", "release 1 400 350"}));
    probe_->clear();

    // 120 units make a notch: 500 is four notches and a bit.
    automation_->scroll(500);
    automation_->scroll(-240);
    EXPECT_EQ(lines_after(6), Lines({"wheel up", "wheel up", "wheel up", "wheel up", "wheel down", "wheel down"}));
}

// A letter names its key whatever its case: Shift only where it is named or
// where the character is a shifted one.
TEST_F(WindowsInputTest, KeysChordsLettersOfEitherCaseAndCharactersThatNeedShift) {
    automation_->press("a");
    automation_->hotkey({"ctrl", "b"});
    automation_->press("A");
    automation_->hotkey({"ctrl", "C"});
    automation_->press("!");
    EXPECT_EQ(lines_after(16), Lines({"key 0x41 0", "keyup 0x41",
                                      "key 0x11 4", "key 0x42 4", "keyup 0x42", "keyup 0x11",
                                      "key 0x41 0", "keyup 0x41",
                                      "key 0x11 4", "key 0x43 4", "keyup 0x43", "keyup 0x11",
                                      "key 0x10 1", "key 0x31 1", "keyup 0x31", "keyup 0x10"}));
    probe_->clear();

    automation_->key_down("shift");
    automation_->key_up("shift");
    automation_->press("F5");
    automation_->press("pagedown");
    EXPECT_EQ(lines_after(6), Lines({"key 0x10 1", "keyup 0x10", "key 0x74 0", "keyup 0x74", "key 0x22 0",
                                     "keyup 0x22"}));
}

TEST_F(WindowsInputTest, AnUnknownKeyNamePressesNothing) {
    EXPECT_THROW(automation_->hotkey({"ctrl", "nosuchkey"}), std::invalid_argument);
    automation_->press("x");
    EXPECT_EQ(lines_after(2), Lines({"key 0x58 0", "keyup 0x58"}));
}

TEST_F(WindowsInputTest, PastedTextArrivesThroughTheClipboard) {
    clipboard().set_text("你好，世界 🌏");
    automation_->hotkey({"ctrl", "v"});
    automation_->press("enter");
    EXPECT_TRUE(probe_->wait_for("pasted 你好，世界 🌏"));
    EXPECT_TRUE(probe_->wait_for("enter 你好，世界 🌏"));
}

// Puts the pointer where a user's hand would hold it, and waits until the
// system has reported it there for a while: under Wine a pointer event of an
// earlier move, handled late on a busy machine, can still take the position
// a program reads back to where that move went.
bool hold_pointer_at(int x, int y) {
    int steady_polls = 0;
    return testing::wait_until(
        [&] {
            POINT position{};
            if (GetCursorPos(&position) && position.x == x && position.y == y) return ++steady_polls >= 5;
            steady_polls = 0;
            SetCursorPos(x, y);
            return false;
        },
        10);
}

TEST_F(WindowsInputTest, TheFailSafeStopsInputWhileTheUserHoldsThePointerInACorner) {
    automation_->set_failsafe(true);
    ASSERT_TRUE(hold_pointer_at(GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN)));
    try {
        automation_->click();
        ADD_FAILURE() << "the click was not refused";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("fail-safe: 鼠标位于屏幕角落 (0, 0)"), std::string::npos)
            << error.what();
    }
    // A release is never refused.
    automation_->mouse_up();

    // A corner our own move went to does not count.
    ASSERT_TRUE(hold_pointer_at(500, 500));
    automation_->move_to(0, 0, 0);
    automation_->click();
    automation_->set_failsafe(false);
    EXPECT_EQ(lines_after(3), Lines({"release 1 0 0", "press 1 0 0", "release 1 0 0"}));
}

TEST(WindowsProcess, DeclaresPerMonitorDpiAwareness) {
    declare_dpi_awareness();
    using ThreadContext = HANDLE(WINAPI*)();
    using AwarenessOf = int(WINAPI*)(HANDLE);
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    auto thread_context = reinterpret_cast<ThreadContext>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetThreadDpiAwarenessContext")));
    auto awareness_of = reinterpret_cast<AwarenessOf>(
        reinterpret_cast<void*>(GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
    ASSERT_TRUE(thread_context && awareness_of);
    EXPECT_EQ(awareness_of(thread_context()), 2);  // DPI_AWARENESS_PER_MONITOR_AWARE
}

}  // namespace
}  // namespace tenvik
