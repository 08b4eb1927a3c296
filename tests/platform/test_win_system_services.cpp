// ctest-labels: win32
//
// The smaller Windows backends against real Win32: durable replace, process
// information, the interrupt signal and the window-service calls of capture
// exclusion (whose effect on captures cannot be seen here).
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <stdexcept>
#include <thread>

#include "common/paths.h"
#include "platform/durable_replace.h"
#include "platform/interrupt_signal.h"
#include "platform/os_name.h"
#include "platform/process_info.h"
#include "platform/window_services.h"
#include "support/scoped_directory.h"

namespace tenvik {
namespace {

TEST(WindowsDurableReplace, ReplacesTheTargetAndNamesTheSystemsReasonOnFailure) {
    testing::TemporaryDirectory folder;
    testing::write_file(folder.file("target"), "old");
    testing::write_file(folder.file("written"), "new");
    replace_file_durably(folder.file("written"), folder.file("target"));
    EXPECT_EQ(testing::read_file(folder.file("target")), "new");
    EXPECT_FALSE(std::filesystem::exists(folder.file("written")));

    try {
        replace_file_durably(folder.file("missing"), folder.file("target"));
        ADD_FAILURE() << "a missing file was moved";
    } catch (const std::runtime_error& error) {
        std::string text = error.what();
        // The code and the system's own message, not only a number.
        EXPECT_NE(text.find("无法打开"), std::string::npos) << text;
        EXPECT_NE(text.find("(2): "), std::string::npos) << text;
    }
    EXPECT_EQ(testing::read_file(folder.file("target")), "new");
}

TEST(WindowsProcessInfo, NamesTheSystemAndTheRunningProgram) {
    EXPECT_EQ(native_os_name(), "Windows");
    EXPECT_EQ(os_name(), "Windows");
    std::string path = executable_path();
    EXPECT_TRUE(path.ends_with("platform_test_win_system_services.exe")) << path;
    EXPECT_TRUE(std::filesystem::exists(native_path(path))) << path;
}

// The manifest makes the process per-monitor DPI aware before its first line;
// the declaration also takes Qt's scaling variables away.
TEST(WindowsProcessInfo, TheProgramIsDpiAwarePerMonitorAndQtScalesNothing) {
    using AwarenessFunction = HRESULT(WINAPI*)(HANDLE, int*);
    HMODULE shcore = LoadLibraryW(L"shcore.dll");
    ASSERT_TRUE(shcore);
    auto get_awareness = reinterpret_cast<AwarenessFunction>(
        reinterpret_cast<void*>(GetProcAddress(shcore, "GetProcessDpiAwareness")));
    ASSERT_TRUE(get_awareness);
    int awareness = -1;
    ASSERT_TRUE(SUCCEEDED(get_awareness(nullptr, &awareness)));
    EXPECT_EQ(awareness, 2) << "PROCESS_PER_MONITOR_DPI_AWARE before any call of ours";

    const char* variables[] = {"QT_SCALE_FACTOR", "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_ENABLE_HIGHDPI_SCALING",
                               "QT_SCREEN_SCALE_FACTORS"};
    for (const char* variable : variables) _putenv_s(variable, "2");
    declare_dpi_awareness();
    for (const char* variable : variables) EXPECT_EQ(std::getenv(variable), nullptr) << variable;
}

std::atomic<int> interrupts{0};
void count_interrupt(int) { ++interrupts; }

TEST(WindowsInterrupt, TheHandlerRunsAndTheAnnouncementFollowsEveryInterrupt) {
    std::atomic<int> announced{0};
    install_interrupt_handler(count_interrupt, [&] { ++announced; });
    std::raise(SIGINT);
    std::raise(SIGINT);
    for (int i = 0; i < 100 && announced < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(interrupts, 2);
    EXPECT_EQ(announced, 2);
}

TEST(WindowsWindowServices, TheCaptureExclusionCallsReachARealWindow) {
    HWND window = CreateWindowExW(0, L"STATIC", L"exclusion", WS_POPUP | WS_VISIBLE, 10, 10, 100, 100, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(window);
    auto handle = reinterpret_cast<NativeWindowHandle>(window);
    WindowServices& services = window_services();
    long style = services.get_window_long(handle, GWL_EXSTYLE);
    services.set_window_long(handle, GWL_EXSTYLE, style | WS_EX_LAYERED);
    EXPECT_TRUE(services.get_window_long(handle, GWL_EXSTYLE) & WS_EX_LAYERED);
    services.set_layered_window_attributes(handle, 0, 230, LWA_ALPHA);
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(window, nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, 230);
    EXPECT_TRUE(flags & LWA_ALPHA);
    // Found and called; whether it hides the window from captures is the
    // system's part. Wine refuses it, which must then be said, not hidden.
    try {
        services.set_window_display_affinity(handle, 0x11);
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(std::string(error.what()).starts_with("SetWindowDisplayAffinity (")) << error.what();
    }
    EXPECT_THROW(services.app_windows(), std::runtime_error);
    DestroyWindow(window);

    // A call the system refuses is never taken for done.
    EXPECT_THROW(services.get_window_long(handle, GWL_EXSTYLE), std::runtime_error);
    EXPECT_THROW(services.set_window_long(handle, GWL_EXSTYLE, WS_EX_LAYERED), std::runtime_error);
    EXPECT_THROW(services.set_layered_window_attributes(handle, 0, 230, LWA_ALPHA), std::runtime_error);
    try {
        services.set_window_display_affinity(handle, 0x11);
        ADD_FAILURE() << "the affinity of a destroyed window was reported as set";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("SetWindowDisplayAffinity"), std::string::npos) << error.what();
    }
}

}  // namespace
}  // namespace tenvik
