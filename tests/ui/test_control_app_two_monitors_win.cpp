// ctest-labels: win32 e2e gui net monitors
//
// control_app.exe on a desktop of two monitors, one of them left of the
// primary (the virtual screen starts at a negative x): a target under the
// control window makes the window jump away on its own monitor, and the click
// reaches the window that was underneath. Runs in the two-monitor pass of the
// Windows tests.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>

#include "platform/credential_store.h"
#include "platform/desktop_automation.h"
#include "settings/config.h"
#include "support/child_process.h"
#include "support/fake_chat_server.h"
#include "support/input_probe.h"
#include "support/scoped_directory.h"
#include "support/scripted_reply.h"
#include "support/tree_paths.h"
#include "support/wait_until.h"
#include "support/win/control_window_driver.h"

namespace tenvik {
namespace {

HMONITOR monitor_of(HWND window) { return MonitorFromWindow(window, MONITOR_DEFAULTTONULL); }

TEST(WindowsTwoMonitors, TheControlWindowDodgesOnItsMonitorAndTheClickReachesTheTarget) {
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    ASSERT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
    ASSERT_LT(left, 0) << "a monitor left of the primary";

    ASSERT_FALSE(remove_credential("tenvik", "api_key").failed());
    std::shared_ptr<DesktopAutomation> automation = make_native_desktop_automation();
    // The control window opens at (100, 100) of the primary monitor; the
    // target is inside it, in thousandths of the whole screenshot.
    const double target_x = std::round((360.0 - left) / width * 1000);
    const double target_y = std::round(200.0 / height * 1000);
    Json first = testing::scripted_step("点击窗口下面的目标", "False", Json::array({target_x, target_y}));
    first["delay"] = 1;
    testing::FakeChatServer server(
        Json::array({first, testing::scripted_step("已点击", "True", Json::array({0, 0}))}));
    testing::TemporaryDirectory work;
    Json config = DEFAULT_CONFIG;
    config["api_config"]["base_url"] = server.base_url();
    config["api_config"]["api_key"] = "sk-tenvik-two-monitors";
    testing::write_file(work.file("config.json"), config.dump(4));
    testing::write_file(work.file("get_next_action_AI_doubao.txt"), "只回答JSON。");

    testing::InputProbe probe;
    pid_t app = -1;
    {
        testing::WorkingDirectory inside(work.path());
        app = testing::start_process({testing::built_program("ui/control_app.exe")});
    }
    std::optional<testing::ControlWindow> window = testing::wait_for_control_window(*automation, 90);
    ASSERT_TRUE(window) << "no control window and log console with a drawn start button";
    HMONITOR home = monitor_of(window->handle);
    RECT before{};
    GetWindowRect(window->handle, &before);

    testing::click_on_screen(*automation, window->activate);
    testing::click_on_screen(*automation, window->task_box);
    testing::type_text(*automation, "click under the window");
    testing::click_on_screen(*automation, window->start_button);

    // The probe's client area is the virtual screen: its pixels are the screenshot's.
    ASSERT_TRUE(probe.wait_for("press 1 ", 60)) << "the click did not reach the window under the control window";
    auto pressed = std::find_if(probe.lines().begin(), probe.lines().end(),
                                [](const std::string& line) { return line.starts_with("press 1 "); });
    std::istringstream press(pressed->substr(8));
    int x = 0, y = 0;
    press >> x >> y;
    EXPECT_NEAR(x, target_x / 1000 * width, 1.5);
    EXPECT_NEAR(y, target_y / 1000 * height, 1.5);

    RECT after{};
    GetWindowRect(window->handle, &after);
    EXPECT_NE(after.left, before.left) << "the control window did not move";
    EXPECT_EQ(monitor_of(window->handle), home) << "the control window left its monitor";
    testing::stop_process(app);
    remove_credential("tenvik", "api_key");
}

}  // namespace
}  // namespace tenvik
