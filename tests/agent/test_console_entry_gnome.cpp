// ctest-labels: e2e net gnome
//
// The console entry on a headless GNOME Wayland desktop of the test's own,
// against the fake model server, with a Wayland-native window that records
// what it receives and paints every logical pixel in a colour telling its
// place: the agent must see and drive it through Mutter, with no setting.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "platform/gnome/mutter_session.h"
#include "settings/config.h"
#include "support/fake_chat_server.h"
#include "support/gnome_session.h"
#include "support/input_probe.h"
#include "support/program_run.h"
#include "support/scoped_directory.h"
#include "support/scripted_reply.h"
#include "support/wait_until.h"
#include "support/wayland_console_entry.h"

namespace tenvik {
namespace {

using testing::at;
using testing::count_lines;
using testing::count_starting;
using testing::input_line;
using testing::scripted_step;

class ConsoleEntryOnGnome : public ::testing::Test {
protected:
    void start_desktop(double scale, std::optional<testing::GnomeSession::Size> monitor_on_the_left = std::nullopt) {
        desktop_ = std::make_unique<testing::GnomeSession>(1920, 1080, scale, monitor_on_the_left);
        probe_ = std::make_unique<testing::InputProbe>(desktop_->input_window());
    }

    // Runs the console entry on the task against a model answering with the script.
    std::unique_ptr<testing::ProgramRun> run(const Json& script, const std::function<void(Json&)>& adjust = {}) {
        server_ = std::make_unique<testing::FakeChatServer>(script);
        return testing::start_console_entry(work_, *server_, DEFAULT_CONFIG, adjust);
    }

    void expect_window_in_first_screenshot() { testing::expect_window_in_first_screenshot(*server_, desktop_->scale()); }

    testing::TemporaryDirectory work_;
    std::unique_ptr<testing::GnomeSession> desktop_;
    std::unique_ptr<testing::InputProbe> probe_;
    std::unique_ptr<testing::FakeChatServer> server_;
};

// Every action of a step reply, on a Wayland window, with no setting: what
// the model sees is the window, and every action arrives where it was meant.
TEST_F(ConsoleEntryOnGnome, CarriesOutEveryActionOnAWaylandWindow) {
    start_desktop(1);
    auto program = run(testing::every_action_script());
    ASSERT_EQ(program->wait_for_exit(240), 0) << program->output() << program->error_output();

    std::vector<std::string> output = program->output_lines();
    EXPECT_EQ(count_starting(output, "桌面: GNOME（Wayland）"), 1) << program->output();
    // No portal on this desktop: said once, with the way to stop instead.
    EXPECT_EQ(count_starting(output, "这个桌面没有全局快捷键接口"), 1) << program->output();
    testing::expect_every_action_arrived(*probe_);
    expect_window_in_first_screenshot();
}

class ConsoleEntryOnGnomeAtScale : public ConsoleEntryOnGnome, public ::testing::WithParamInterface<double> {};

// With the desktop scaled (2, and 1.5 with Mutter's fractional scaling), the
// screenshot is in physical pixels and a click lands on the pixel meant.
TEST_P(ConsoleEntryOnGnomeAtScale, ClicksLandOnThePixelMeant) {
    start_desktop(GetParam());
    auto program = run(testing::two_clicks_script());
    ASSERT_EQ(program->wait_for_exit(120), 0) << program->output() << program->error_output();
    testing::expect_two_clicks_landed(*probe_);
    expect_window_in_first_screenshot();
}

INSTANTIATE_TEST_SUITE_P(Scales, ConsoleEntryOnGnomeAtScale, ::testing::Values(2.0, 1.5),
                         [](const auto& info) { return "scale" + std::to_string(static_cast<int>(info.param * 10)); });

// The user takes the pointer (here a second remote-desktop session, as a
// remote helper would) while the model thinks: the run pauses before acting,
// as on X11, and a console without a terminal ends it.
TEST_F(ConsoleEntryOnGnome, APointerMovedByAnotherSessionPausesTheRun) {
    start_desktop(1);
    Json slow_second_step = scripted_step("再点击", "False", at(1500, 900));
    slow_second_step["delay"] = 3;
    auto program = run(Json::array({scripted_step("点击", "False", at(960, 540)), slow_second_step}));
    ASSERT_TRUE(testing::wait_until([&] { return server_->request_count() == 2; }, 60)) << program->output();
    gnome::MutterSession other_hand;
    other_hand.move_pointer(other_hand.monitors().front(), {100, 100});

    EXPECT_EQ(program->wait_for_exit(60), 1) << program->output();
    std::vector<std::string> output = program->output_lines();
    EXPECT_EQ(count_starting(output, "检测到用户移动了鼠标（从 (0, 0) 到 (100, 100)）"), 1) << program->output();
    EXPECT_NE(program->error_output().find("标准输入不是终端"), std::string::npos) << program->error_output();
    EXPECT_TRUE(probe_->wait_for(input_line("press", 1, 960, 540)));
    EXPECT_FALSE(probe_->wait_for(input_line("press", 1, 1500, 900), 1)) << ::testing::PrintToString(probe_->lines());
}

// Monitors are numbered as on X11, from the left: with a second monitor left
// of the primary one, number 2 is the primary, and the model sees and acts
// on it alone.
TEST_F(ConsoleEntryOnGnome, AChosenMonitorIsTheScreenTheModelSeesAndActsOn) {
    start_desktop(1, testing::GnomeSession::Size{1280, 1024});
    auto program = run(Json::array({scripted_step("点击", "False", at(1235, 677)),
                                    scripted_step("任务已完成", "True", Json::array({0, 0}))}),
                       [](Json& config) { config["screenshot_config"]["monitor"] = 2; });
    ASSERT_EQ(program->wait_for_exit(120), 0) << program->output() << program->error_output();
    EXPECT_EQ(count_lines(program->output_lines(), "本次运行截取并操作的显示器: 1920x1080，位于 (1280, 0)"), 1)
        << program->output();
    EXPECT_TRUE(probe_->wait_for(input_line("press", 1, 1235, 677))) << ::testing::PrintToString(probe_->lines());
    expect_window_in_first_screenshot();
}

}  // namespace
}  // namespace tenvik
