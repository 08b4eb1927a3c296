// ctest-labels: win32 e2e net monitors
//
// The console entry on a desktop of two monitors, a 1280x1024 one left of
// the 1920x1080 primary (the virtual screen starts at x -1280): the chosen
// monitor alone is captured, and the model's point on it lands on the pixel
// it means. Runs in the two-monitor pass of the Windows tests.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <utility>

#include "platform/screen_types.h"
#include "screen/frame_cache.h"
#include "settings/config.h"
#include "support/fake_chat_server.h"
#include "support/input_probe.h"
#include "support/program_run.h"
#include "support/scoped_directory.h"
#include "support/scripted_reply.h"
#include "support/tree_paths.h"

namespace tenvik {
namespace {

using testing::scripted_step;

TEST(WindowsTwoMonitorsConsoleEntry, TheChosenMonitorIsTheScreenTheModelSeesAndActsOn) {
    ASSERT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
    ASSERT_EQ(GetSystemMetrics(SM_XVIRTUALSCREEN), -1280) << "a monitor left of the primary";
    struct Case {
        Json monitor;
        std::pair<int, int> target;  // on the virtual screen's grid, where the probe reports
        ScreenRect monitor_area;  // on the same grid
        std::pair<int, int> screenshot;
    };
    const Case cases[] = {
        {1, {300, 900}, {0, 56, 1280, 1024}, {1280, 1024}},
        {"primary", {2780, 1000}, {1280, 0, 1920, 1080}, {1280, 720}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.monitor.dump());
        // In thousandths of the monitor, as the model sees it, to four decimals.
        auto thousandths = [](int pixel, int size) { return std::round(pixel * 1000.0 / size * 10000) / 10000; };
        const ScreenRect& area = c.monitor_area;
        Json point = Json::array({thousandths(c.target.first - area.left, area.width),
                                  thousandths(c.target.second - area.top, area.height)});
        testing::TemporaryDirectory folder;
        testing::InputProbe probe;
        testing::FakeChatServer server(
            Json::array({scripted_step("点击目标", "False", point), scripted_step("完成", "True", point)}));
        Json config = DEFAULT_CONFIG;
        config["api_config"]["api_key"] = "sk-tenvik-console-test";
        config["api_config"]["base_url"] = server.base_url();
        config["screenshot_config"]["monitor"] = c.monitor;
        config["mouse_config"]["move_duration"] = 0.05;
        testing::write_file(folder.file("config.json"), config.dump(4));
        testing::write_file(folder.file("get_next_action_AI_doubao.txt"), "只回答JSON。");

        testing::ProgramRun program({testing::built_program("agent/vl_model_test_doubao2.exe")},
                                    folder.path().string());
        program.write_input("点击目标\r\n");
        ASSERT_EQ(program.wait_for_exit(120), 0) << program.output() << program.error_output();
        std::optional<std::pair<int, int>> pressed = probe.first_left_press();
        ASSERT_TRUE(pressed.has_value()) << ::testing::PrintToString(probe.lines());
        EXPECT_NEAR(pressed->first, c.target.first, 1);
        EXPECT_NEAR(pressed->second, c.target.second, 1);
        std::optional<cv::Size> screenshot = image_size(folder.file("imgs/screen.png"));
        ASSERT_TRUE(screenshot.has_value());
        EXPECT_EQ(std::pair(screenshot->width, screenshot->height), c.screenshot);
        EXPECT_TRUE(std::filesystem::exists(folder.path() / "imgs/screen_label.png/screen_label1.png"));
    }
}

}  // namespace
}  // namespace tenvik
