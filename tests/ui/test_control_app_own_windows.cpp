// ctest-labels: e2e gui net x11
//
// The real control_app under a real window manager (Openbox), with the input
// probe window as the application the user works in: the run's keys and
// presses go there and never into Tenvik's own windows, also when a target
// lies under the log console or the control window's own stop button, and
// whatever scaling Qt applies to the windows.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop_automation.h"
#include "support/control_window_layout.h"
#include "support/fake_chat_server.h"
#include "support/input_probe.h"
#include "support/program_run.h"
#include "support/run_folder.h"
#include "support/scoped_directory.h"
#include "support/scoped_environment.h"
#include "support/scripted_reply.h"
#include "support/test_keys.h"
#include "support/tree_paths.h"
#include "support/virtual_display.h"
#include "support/wait_until.h"
#include "support/window_manager.h"
#include "support/xdotool.h"
#include "support/xinerama_desktop.h"

namespace tenvik {
namespace {

namespace fs = std::filesystem;
using testing::wait_until;

using testing::kClearButton;
using testing::kKeyField;
using testing::kSaveButton;
using testing::kStartButton;
using testing::kStopButton;
using testing::kTaskBox;
using testing::Spot;

// A window of the program as the test drives it: its X id and the factor
// from Qt's pixels to the screen's.
struct ShownWindow {
    std::string id;
    double factor = 1.0;

    testing::WindowRectangle place() const { return testing::window_geometry(id); }
    // A widget's point on the screen.
    std::pair<int, int> on_screen(Spot spot) const {
        testing::WindowRectangle at = place();
        return {at.x + static_cast<int>(spot.x * factor), at.y + static_cast<int>(spot.y * factor)};
    }
    void click(Spot spot) const {
        testing::click_in_window(id, static_cast<int>(spot.x * factor), static_cast<int>(spot.y * factor));
    }
};

// A reply whose target is this point of a width x height desktop, in the
// model's thousandths.
Json step_at(std::pair<int, int> point, int width, int height, const std::string& completed = "False") {
    return testing::scripted_step("点击目标", completed,
                                  Json::array({point.first * 1000.0 / width, point.second * 1000.0 / height}));
}

Json hotkey(const std::string& keys) { return testing::scripted_step("按键", "False", Json::array({0, 0}), "hotkey", keys); }

Json done() { return testing::scripted_step("任务完成", "True", Json::array({0, 0})); }

Json delayed(Json reply, double seconds) {
    reply["delay"] = seconds;
    return reply;
}

class OwnWindowsEndToEnd : public ::testing::Test {
protected:
    // The user's application, then control_app with its settings (hands off
    // and the stop key off: the test's own pointer moves are the user's) and
    // a typed key and task, started. `factor` is the scale Qt gives the windows.
    // The script is made once the windows are up, from where they are: the
    // model server comes then, and the settings file is pointed at it before
    // the start (the run reads it anew at every request).
    using ScriptFor = std::function<Json()>;
    void start_run(const ScriptFor& script_for, double factor) {
        probe_ = std::make_unique<testing::InputProbe>();
        testing::prepare_run_folder(work_.path(), "http://127.0.0.1:9/api/v3", testing::user_hands_allowed);
        app_ = std::make_unique<testing::ProgramRun>(std::vector<std::string>{testing::built_program("ui/control_app")},
                                                     work_.path().string());
        control_.factor = console_.factor = factor;
        ASSERT_TRUE(wait_until([&] { return !(control_.id = testing::find_window("Tenvik电脑")).empty(); }, 30))
            << "no control window: " << app_->error_output();
        ASSERT_TRUE(wait_until([&] { return !(console_.id = testing::find_window("后台日志")).empty(); }, 30));
        automation_ = make_native_desktop_automation();
        // The start button is drawn in its blue once the window has painted.
        ASSERT_TRUE(wait_until([&] { return blue_at(control_.on_screen(kStartButton)); }, 30)) << "not painted";
        control_before_ = control_.place();
        console_before_ = console_.place();
        server_ = std::make_unique<testing::FakeChatServer>(script_for());
        testing::prepare_run_folder(work_.path(), server_->base_url(), testing::user_hands_allowed);

        control_.click(kKeyField);
        testing::xdotool({"type", "--delay", "5", testing::kCredentialKey});
        control_.click(kTaskBox);
        testing::xdotool({"type", "--delay", "5", "work in the probe"});
        control_.click(kStartButton);
        ASSERT_TRUE(wait_until([&] { return server_->request_count() > 0; }, 30)) << "the run did not start";
    }

    bool blue_at(std::pair<int, int> point) {
        RgbImage screen = automation_->screenshot();
        if (point.first < 0 || point.second < 0 || point.first >= screen.width || point.second >= screen.height)
            return false;
        const unsigned char* pixel =
            &screen.pixels[(static_cast<std::size_t>(point.second) * screen.width + point.first) * 3];
        return pixel[2] > pixel[0] + 60;
    }

    // The run's report page, once the run has ended: its ending is in it.
    std::string ended_report() {
        std::string page;
        wait_until(
            [&] {
                if (!fs::exists(work_.path() / "runs")) return false;
                for (const auto& folder : fs::directory_iterator(work_.path() / "runs")) {
                    page = testing::read_file(folder.path() / "report.html");
                }
                return page.find("<footer class=\"end ") != std::string::npos &&
               page.find("<footer class=\"end running\"") == std::string::npos;
            },
            60);
        return page;
    }

    // What the log console shows, saved by its own button.
    std::string saved_log() {
        fs::path file = work_.path() / "tenvik_log.txt";
        fs::remove(file);
        // Where the control window cannot be over its save button.
        testing::xdotool({"windowmove", console_.id, "1200", "500"});
        EXPECT_TRUE(wait_until([&] { return console_.place().x >= 1200 && console_.place().y >= 500; }, 10));
        console_.click(kSaveButton);
        EXPECT_TRUE(wait_until([&] { return fs::exists(file) && fs::file_size(file) > 0; }, 10)) << "no saved log";
        return fs::exists(file) ? testing::read_file(file) : "";
    }

    // "press 1 x y" within a pixel of the point (the model's thousandths round).
    static bool pressed_near(const std::string& line, std::pair<int, int> point) {
        int x = 0, y = 0;
        if (std::sscanf(line.c_str(), "press 1 %d %d", &x, &y) != 2) return false;
        return std::abs(x - point.first) <= 1 && std::abs(y - point.second) <= 1;
    }

    std::vector<std::string> presses() {
        std::vector<std::string> found;
        for (const std::string& line : probe_->lines())
            if (line.starts_with("press ")) found.push_back(line);
        return found;
    }

    // The desktop of the test, made by the test itself; declared first, so
    // that the programs and connections below end before it.
    std::optional<testing::VirtualDisplay> screen_;
    std::optional<testing::XineramaDesktop> monitors_;
    std::optional<testing::WindowManager> window_manager_;
    testing::TemporaryDirectory work_;
    testing::EnvironmentOverride no_keyring_{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"};
    std::unique_ptr<testing::FakeChatServer> server_;
    std::unique_ptr<testing::InputProbe> probe_;
    std::unique_ptr<testing::ProgramRun> app_;
    std::shared_ptr<DesktopAutomation> automation_;
    ShownWindow control_;
    ShownWindow console_;
    // Where the windows stood before the run.
    testing::WindowRectangle control_before_;
    testing::WindowRectangle console_before_;
};

// Pressing start left the focus in the control window: the run gives it back
// to the user's window, so that keys without a click first reach it; a click
// on the log console during the run does not take it away.
TEST_F(OwnWindowsEndToEnd, TheRunsKeysGoToTheUsersWindowAndNeverIntoTenvik) {
    screen_.emplace(1920, 1080);
    window_manager_.emplace();
    start_run([] { return Json::array({hotkey("ctrl a"), delayed(hotkey("ctrl e"), 4), done()}); }, 1.0);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(probe_->wait_for("key a ", 30)) << "the first keys did not reach the user's window";

    // The user uses the log console meanwhile; it works, and keeps no focus.
    std::string log = saved_log();
    EXPECT_NE(log.find("执行热键操作: ctrl+a"), std::string::npos) << log;
    EXPECT_TRUE(probe_->wait_for("key e ", 30)) << "keys after a click on the log console went astray";
    EXPECT_NE(ended_report().find("<h2>任务已完成</h2>"), std::string::npos);
}

// The log console steps aside from a target as the control window does: the
// click meant for the application behind it reaches that application, and
// the console's "清空日志" is never pressed.
TEST_F(OwnWindowsEndToEnd, AClickMeantForTheApplicationBehindTheLogConsoleReachesIt) {
    screen_.emplace(1920, 1080);
    window_manager_.emplace();
    std::pair<int, int> target;
    start_run(
        [&] {
            target = console_.on_screen(kClearButton);
            return Json::array({step_at(target, 1920, 1080), done()});
        },
        1.0);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(probe_->wait_for("press 1 ", 30)) << "the click did not reach the application";
    EXPECT_TRUE(pressed_near(presses().front(), target)) << presses().front();
    EXPECT_NE(ended_report().find("<h2>任务已完成</h2>"), std::string::npos);
    std::string log = saved_log();
    EXPECT_TRUE(log.starts_with("=== 后台日志窗口已启动 ===")) << log.substr(0, 200);
    EXPECT_EQ(log.find("=== 日志已清空 ==="), std::string::npos) << "the console's clear button was pressed";
    EXPECT_NE(log.find("后台日志窗口从 ("), std::string::npos) << log;
}

// With Qt's scaling the control window still steps aside from a target on
// its own stop button: the click reaches the application behind, and the run
// ends as completed, not as stopped by itself.
struct Scaling {
    const char* name;
    std::vector<std::pair<std::string, std::string>> environment;
    double factor;
    int dots_per_inch;
};

class ScaledWindowsEndToEnd : public OwnWindowsEndToEnd, public ::testing::WithParamInterface<Scaling> {};

TEST_P(ScaledWindowsEndToEnd, TheWindowStepsAsideFromATargetOnItsOwnStopButton) {
    const Scaling& scaling = GetParam();
    // Large enough for windows twice their size to get out of a target's way.
    screen_.emplace(2560, 1440, scaling.dots_per_inch);
    window_manager_.emplace();
    std::vector<std::unique_ptr<testing::EnvironmentOverride>> environment;
    for (const auto& [name, value] : scaling.environment)
        environment.push_back(std::make_unique<testing::EnvironmentOverride>(name, value));
    std::pair<int, int> target;
    start_run(
        [&] {
            target = control_.on_screen(kStopButton);
            return Json::array({step_at(target, 2560, 1440), done()});
        },
        scaling.factor);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(probe_->wait_for("press 1 ", 30)) << "the click did not reach the application:\n" << ended_report();
    EXPECT_TRUE(pressed_near(presses().front(), target)) << presses().front();
    std::string page = ended_report();
    EXPECT_NE(page.find("<h2>任务已完成</h2>"), std::string::npos) << "the run did not end as completed";
    EXPECT_EQ(page.find("已被用户停止"), std::string::npos);
    testing::WindowRectangle after = control_.place();
    EXPECT_NE(std::make_pair(after.x, after.y), std::make_pair(control_before_.x, control_before_.y))
        << "the window did not step aside";
}

INSTANTIATE_TEST_SUITE_P(
    QtScaling, ScaledWindowsEndToEnd,
    ::testing::Values(Scaling{"factor_1_5", {{"QT_SCALE_FACTOR", "1.5"}}, 1.5, 0},
                      Scaling{"factor_2", {{"QT_SCALE_FACTOR", "2"}}, 2.0, 0},
                      // Qt takes 2 from the screen's 192 dots per inch.
                      Scaling{"automatic", {{"QT_AUTO_SCREEN_SCALE_FACTOR", "1"}}, 2.0, 192}),
    [](const ::testing::TestParamInfo<Scaling>& info) { return std::string(info.param.name); });

// Monitors of their own scale: the control window on a monitor Qt scales by
// 2, beside one it does not scale.
TEST_F(OwnWindowsEndToEnd, WithAScaleForEachMonitorTheWindowStepsAsideOnItsOwn) {
    screen_.emplace(4480, 1440);
    monitors_.emplace(std::vector<ScreenRect>{{0, 0, 2560, 1440}, {2560, 0, 1920, 1080}});
    window_manager_.emplace();
    testing::EnvironmentOverride factors("QT_SCREEN_SCALE_FACTORS", "2;1");
    start_run([&] { return Json::array({step_at(control_.on_screen(kStopButton), 4480, 1440), done()}); }, 2.0);
    if (HasFatalFailure()) return;
    // Had the click pressed the stop button, the run would have ended as stopped.
    std::string page = ended_report();
    EXPECT_NE(page.find("<h2>任务已完成</h2>"), std::string::npos) << page;
    testing::WindowRectangle after = control_.place();
    EXPECT_NE(std::make_pair(after.x, after.y), std::make_pair(control_before_.x, control_before_.y))
        << "the window did not step aside";
}

// A screen too small for either window to get out of the target's way: the
// step fails with a message instead of clicking Tenvik.
TEST_F(OwnWindowsEndToEnd, WhereNeitherWindowCanStepAsideTheStepFailsInsteadOfClickingTenvik) {
    screen_.emplace(800, 600);
    window_manager_.emplace();
    start_run([] { return Json::array({step_at({400, 300}, 800, 600), done()}); }, 1.0);
    if (HasFatalFailure()) return;
    std::string page = ended_report();
    EXPECT_NE(page.find("<h2>运行失败</h2>"), std::string::npos) << page;
    EXPECT_NE(page.find("拒绝在 (400, 300) 操作：那里是Tenvik自己的窗口"), std::string::npos) << page;
    EXPECT_EQ(presses(), std::vector<std::string>());
}

}  // namespace
}  // namespace tenvik
