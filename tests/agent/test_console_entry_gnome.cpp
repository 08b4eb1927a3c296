// ctest-labels: e2e net gnome
//
// The console entry on a headless GNOME Wayland desktop of the test's own,
// against the fake model server, with a Wayland-native window that records
// what it receives and paints every logical pixel in a colour telling its
// place: the agent must see and drive it through Mutter, with no setting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <opencv2/core.hpp>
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
#include "support/sent_image.h"
#include "support/tree_paths.h"
#include "support/wait_until.h"

namespace tenvik {
namespace {

using testing::scripted_step;

// The normalised coordinate of a physical pixel on a 1920 x 1080 screen.
Json at(double x, double y) { return Json::array({x / 1920 * 1000, y / 1080 * 1000}); }

std::string line(const std::string& kind, int button, int x, int y) {
    return kind + " " + std::to_string(button) + " " + std::to_string(x) + " " + std::to_string(y);
}

long count_lines(const std::vector<std::string>& lines, const std::string& wanted) {
    return std::count(lines.begin(), lines.end(), wanted);
}

long count_starting(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); });
}

class ConsoleEntryOnGnome : public ::testing::Test {
protected:
    void start_desktop(double scale, std::optional<testing::GnomeSession::Size> monitor_on_the_left = std::nullopt) {
        desktop_ = std::make_unique<testing::GnomeSession>(1920, 1080, scale, monitor_on_the_left);
        probe_ = std::make_unique<testing::InputProbe>(desktop_->input_window());
    }

    // Runs the console entry on the task against a model answering with the
    // script, screenshots unshrunk so that their pixels can be checked.
    std::unique_ptr<testing::ProgramRun> run(const Json& script, const std::function<void(Json&)>& adjust = {}) {
        server_ = std::make_unique<testing::FakeChatServer>(script);
        Json config = DEFAULT_CONFIG;
        config["api_config"]["api_key"] = "sk-tenvik-gnome-test";
        config["api_config"]["base_url"] = server_->base_url();
        config["mouse_config"]["move_duration"] = 0.05;
        config["screenshot_config"]["max_png"] = 4000;
        if (adjust) adjust(config);
        testing::write_file(work_.file("config.json"), config.dump(4));
        testing::write_file(work_.file("get_next_action_AI_doubao.txt"), "只回答JSON。");
        auto program = std::make_unique<testing::ProgramRun>(
            std::vector<std::string>{testing::built_program("agent/vl_model_test_doubao2")}, work_.path().string());
        program->write_input("在窗口里操作\n");
        return program;
    }

    // The first screenshot the model was sent shows the window's own pixels,
    // in physical pixels at the desktop's scale.
    void expect_window_in_first_screenshot() {
        ASSERT_GE(server_->request_bodies().size(), 1u);
        cv::Mat sent = testing::sent_image(server_->request_bodies().front());
        ASSERT_EQ(sent.cols, 1920);
        ASSERT_EQ(sent.rows, 1080);
        const double scale = desktop_->scale();
        for (auto [x, y] : {std::pair{0, 0}, {100, 50}, {511, 257}, {257, 511}, {600, 300}}) {
            // The first physical pixel wholly inside the logical one.
            cv::Vec3b bgr = sent.at<cv::Vec3b>(static_cast<int>(std::ceil(y * scale)), static_cast<int>(std::ceil(x * scale)));
            EXPECT_EQ(cv::Vec3b(((x >> 8) << 4) | (y >> 8), y & 255, x & 255), bgr) << "logical " << x << "," << y;
        }
    }

    testing::TemporaryDirectory work_;
    std::unique_ptr<testing::GnomeSession> desktop_;
    std::unique_ptr<testing::InputProbe> probe_;
    std::unique_ptr<testing::FakeChatServer> server_;
};

// Every action of a step reply, on a Wayland window, with no setting: what
// the model sees is the window, and every action arrives where it was meant.
TEST_F(ConsoleEntryOnGnome, CarriesOutEveryActionOnAWaylandWindow) {
    start_desktop(1);
    const std::string typed = "你好，世界！😀";
    auto program = run(Json::array({
        scripted_step("点击", "False", at(1235, 677)),
        scripted_step("输入文字", "False", at(480, 270), "click", typed),
        scripted_step("加粗", "False", Json::array({0, 0}), "hotkey", "ctrl b"),
        // Joined with "+", and a capital that names its key: no Shift comes with it.
        scripted_step("斜体", "False", Json::array({0, 0}), "hotkey", "Ctrl+I"),
        scripted_step("向下滚动", "False", at(960, 540), "scroll_down"),
        scripted_step("拖拽", "False", Json::array({at(192, 108), at(768, 432)}), "drag"),
        scripted_step("长按", "False", at(1344, 756), "long_press"),
        scripted_step("右键", "False", at(576, 324), "right_click"),
        scripted_step("双击", "False", at(1152, 216), "double_click"),
        scripted_step("任务已完成", "True", Json::array({0, 0})),
    }));
    ASSERT_EQ(program->wait_for_exit(240), 0) << program->output() << program->error_output();

    std::vector<std::string> output = program->output_lines();
    EXPECT_EQ(count_starting(output, "桌面: GNOME（Wayland）"), 1) << program->output();
    // No portal on this desktop: said once, with the way to stop instead.
    EXPECT_EQ(count_starting(output, "这个桌面没有全局快捷键接口"), 1) << program->output();
    EXPECT_TRUE(probe_->wait_for(line("double", 1, 1152, 216), 10)) << ::testing::PrintToString(probe_->lines());
    probe_->wait_for_lines(probe_->lines().size() + 1, 1);  // the double click's release
    const std::vector<std::string>& seen = probe_->lines();
    for (const std::string& wanted : std::vector<std::string>{
             line("press", 1, 1235, 677), line("press", 1, 480, 270), "pasted " + typed, "enter " + typed, "key b 4", "key i 4",
          line("press", 1, 192, 108), line("release", 1, 768, 432), line("press", 1, 1344, 756),
          line("release", 1, 1344, 756), line("press", 3, 576, 324)}) {
        EXPECT_EQ(count_lines(seen, wanted), 1) << wanted << " in " << ::testing::PrintToString(seen);
    }
    EXPECT_EQ(count_lines(seen, "wheel down"), 4);
    EXPECT_EQ(count_lines(seen, "wheel up"), 0);
    expect_window_in_first_screenshot();
}

class ConsoleEntryOnGnomeAtScale : public ConsoleEntryOnGnome, public ::testing::WithParamInterface<double> {};

// With the desktop scaled (2, and 1.5 with Mutter's fractional scaling), the
// screenshot is in physical pixels and a click lands on the pixel meant.
TEST_P(ConsoleEntryOnGnomeAtScale, ClicksLandOnThePixelMeant) {
    start_desktop(GetParam());
    auto program = run(Json::array({
        scripted_step("点击", "False", at(1235, 677)),
        scripted_step("点击", "False", at(7, 1001)),
        scripted_step("任务已完成", "True", Json::array({0, 0})),
    }));
    ASSERT_EQ(program->wait_for_exit(120), 0) << program->output() << program->error_output();
    EXPECT_TRUE(probe_->wait_for(line("press", 1, 7, 1001))) << ::testing::PrintToString(probe_->lines());
    EXPECT_EQ(count_lines(probe_->lines(), line("press", 1, 1235, 677)), 1) << ::testing::PrintToString(probe_->lines());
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
    EXPECT_TRUE(probe_->wait_for(line("press", 1, 960, 540)));
    EXPECT_FALSE(probe_->wait_for(line("press", 1, 1500, 900), 1)) << ::testing::PrintToString(probe_->lines());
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
    EXPECT_TRUE(probe_->wait_for(line("press", 1, 1235, 677))) << ::testing::PrintToString(probe_->lines());
    expect_window_in_first_screenshot();
}

}  // namespace
}  // namespace tenvik
