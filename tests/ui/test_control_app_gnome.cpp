// ctest-labels: e2e gui net gnome
//
// The real control_app on a headless GNOME Wayland desktop of the test's own:
// its windows come up through Xwayland, and a task typed into them runs
// against the fake model service on a Wayland-native window. The test's own
// hands are a second remote-desktop session, as a user's are the
// compositor's input.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/json.h"
#include "platform/gnome/gnome_desktop_automation.h"
#include "settings/config.h"
#include "support/control_window_layout.h"
#include "support/fake_chat_server.h"
#include "support/gnome_session.h"
#include "support/input_probe.h"
#include "support/program_run.h"
#include "support/scoped_directory.h"
#include "support/scripted_reply.h"
#include "support/tree_paths.h"
#include "support/wait_until.h"
#include "support/x11_window.h"
#include "support/xdotool.h"

namespace tenvik {
namespace {

namespace fs = std::filesystem;
using testing::scripted_step;
using testing::wait_until;

using testing::kSaveButton;
using testing::kStartButton;
using testing::kTaskBox;
using testing::Spot;
const Spot kLeftEdge{6, 200};

int count(const std::string& text, const std::string& part) {
    int found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++found;
    return found;
}

class ControlAppOnGnome : public ::testing::Test {
protected:
    void TearDown() override {
        app_.reset();
        hand_.end_of_run();
    }

    std::string wait_for_window(const std::string& title) {
        std::string found;
        wait_until(
            [&] {
                std::vector<std::string> ids = testing::windows_titled(title);
                if (!ids.empty()) found = ids.front();
                return !found.empty();
            },
            30);
        return found;
    }

    void click(const std::string& window, Spot spot) {
        testing::WindowArea area = testing::window_area(window);
        hand_.move_to(area.x + spot.x, area.y + spot.y, 0.05);
        hand_.click();
    }

    // What the run printed, saved by the log console's own button.
    std::string saved_log() {
        fs::path log_file = work_.path() / "tenvik_log.txt";
        click(log_window_, kSaveButton);
        EXPECT_TRUE(wait_until([&] { return fs::exists(log_file) && fs::file_size(log_file) > 0; }, 10));
        return fs::exists(log_file) ? testing::read_file(log_file) : "";
    }

    testing::GnomeSession desktop_{1920, 1080, 1};
    testing::InputProbe probe_{desktop_.input_window()};
    testing::TemporaryDirectory work_;
    gnome::GnomeDesktopAutomation hand_;
    std::unique_ptr<testing::ProgramRun> app_;
    std::string window_;
    std::string log_window_;
};

TEST_F(ControlAppOnGnome, ATaskTypedIntoTheWindowRunsAndTheWindowDodgesItsTarget) {
    // The first target lies far from the window, the second beside its centre.
    testing::FakeChatServer server(Json::array({
        scripted_step("点击测试窗口", "False", Json::array({750, 800})),
        scripted_step("点击窗口旁边", "False", Json::array({200, 200})),
        scripted_step("任务已完成", "True", Json::array({0, 0})),
    }));
    Json config = DEFAULT_CONFIG;
    config["api_config"]["api_key"] = "sk-tenvik-gnome-window";
    config["api_config"]["base_url"] = server.base_url();
    config["mouse_config"]["move_duration"] = 0.05;
    testing::write_file(work_.file("config.json"), config.dump(4));
    testing::write_file(work_.file("get_next_action_AI_doubao.txt"), "只回答JSON。");
    app_ = std::make_unique<testing::ProgramRun>(std::vector<std::string>{testing::built_program("ui/control_app")},
                                                 work_.path().string());
    // X11 windows, on the Xwayland of this desktop.
    window_ = wait_for_window("Tenvik电脑");
    log_window_ = wait_for_window("后台日志");
    ASSERT_FALSE(window_.empty()) << app_->error_output();
    ASSERT_FALSE(log_window_.empty()) << app_->error_output();
    testing::WindowArea before = testing::window_area(window_);

    click(window_, kTaskBox);
    for (char c : std::string("click the window")) hand_.press(std::string(1, c));
    click(window_, kStartButton);

    // (750, 800) thousandths of the 1920 by 1080 screen, on the Wayland window.
    ASSERT_TRUE(probe_.wait_for("press 1 1440 864", 60)) << ::testing::PrintToString(probe_.lines());
    ASSERT_TRUE(wait_until([&] { return server.request_count() == 3; }, 60));
    std::string task = server.request_bodies()[0]["messages"][1]["content"][1]["text"];
    EXPECT_TRUE(task.ends_with("用户任务为:click the window")) << task;
    // The window stepped away from (384, 216), within 500 pixels of its centre.
    testing::WindowArea after = testing::window_area(window_);
    EXPECT_GE(std::abs(after.x - before.x) + std::abs(after.y - before.y), 600)
        << before.x << "," << before.y << " -> " << after.x << "," << after.y;

    std::string log;
    ASSERT_TRUE(wait_until([&] { return count(log = saved_log(), "运行结束：任务已完成") == 1; }, 30)) << log;
    // A second run of the same task: the missing stop key was said once, at the first.
    // The log console, last clicked, may lie over the dodged window: its
    // visible left edge brings it up first.
    click(window_, kLeftEdge);
    click(window_, kStartButton);
    ASSERT_TRUE(wait_until([&] { return count(log = saved_log(), "运行结束：任务已完成") == 2; }, 60)) << log;
    EXPECT_EQ(count(log, "这个桌面没有全局快捷键接口"), 1) << log;
    EXPECT_EQ(count(log, "这个桌面（GNOME（Wayland））不能让窗口不被截图"), 1) << log;
    EXPECT_NE(log.find("快速移动到"), std::string::npos) << log;
    EXPECT_EQ(log.find("没有Xwayland"), std::string::npos) << log;
}

}  // namespace
}  // namespace tenvik
