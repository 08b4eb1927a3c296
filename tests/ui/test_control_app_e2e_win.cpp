// ctest-labels: win32 e2e gui net
//
// The real control_app.exe against the fake model service and the system's
// Credential Manager, with the input probe window as the target: the key and
// the task are typed into the real widgets through SendInput, and the run
// steers a click onto the probe.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include "platform/credential_store.h"
#include "platform/desktop_automation.h"
#include "settings/config.h"
#include "support/child_process.h"
#include "support/fake_chat_server.h"
#include "support/input_probe.h"
#include "support/run_folder.h"
#include "support/scoped_directory.h"
#include "support/scoped_environment.h"
#include "support/scripted_reply.h"
#include "support/test_keys.h"
#include "support/tree_paths.h"
#include "support/wait_until.h"
#include "support/win/control_window_driver.h"

namespace tenvik {
namespace {

using testing::wait_until;

class WindowsControlAppEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(remove_credential("tenvik", "api_key").failed());
        automation_ = make_native_desktop_automation();
    }

    void TearDown() override {
        if (app_ > 0) testing::stop_process(app_);
        remove_credential("tenvik", "api_key");
    }

    // Starts control_app.exe in a working folder with the settings for the
    // script (changed by `adjust`), types the key and the task and presses
    // start. The script is made once the window is up, from where it is: the
    // model server comes then, and the settings file is pointed at it before
    // the start (the run reads it anew at every request).
    using ScriptFor = std::function<Json(const testing::ControlWindow&)>;
    void start_run(const ScriptFor& script_for, const std::function<void(Json&)>& adjust = {}) {
        testing::prepare_run_folder(work_.path(), "http://127.0.0.1:9/api/v3", adjust);
        {
            testing::WorkingDirectory inside(work_.path());
            app_ = testing::start_process({testing::built_program("ui/control_app.exe")});
        }
        std::optional<testing::ControlWindow> window = testing::wait_for_control_window(*automation_, 90);
        ASSERT_TRUE(window) << "no control window and log console with a drawn start button";
        server_ = std::make_unique<testing::FakeChatServer>(script_for(*window));
        testing::prepare_run_folder(work_.path(), server_->base_url(), adjust);
        testing::click_on_screen(*automation_, window->activate);
        testing::type_text(*automation_, testing::kCredentialKey);
        testing::click_on_screen(*automation_, window->task_box);
        testing::type_text(*automation_, "click the test window");
        testing::click_on_screen(*automation_, window->start_button);
        ASSERT_TRUE(wait_until([&] { return server_->request_count() > 0; }, 60)) << "the run did not start";
    }
    void start_run(const Json& script, const std::function<void(Json&)>& adjust = {}) {
        start_run([&](const testing::ControlWindow&) { return script; }, adjust);
    }

    std::shared_ptr<DesktopAutomation> automation_;
    pid_t app_ = -1;
    testing::TemporaryDirectory work_;
    std::unique_ptr<testing::FakeChatServer> server_;
};

// Runs whose own clicks (the test's) during the run are the user's.
class WindowsOwnWindows : public WindowsControlAppEndToEnd {
protected:
    void start_run(const Json& script) { WindowsControlAppEndToEnd::start_run(script, testing::user_hands_allowed); }
    void start_run(const ScriptFor& script_for) {
        WindowsControlAppEndToEnd::start_run(script_for, testing::user_hands_allowed);
    }
};

// A step that clicks this point of the screen, in the model's thousandths.
Json click_at(POINT point) {
    return testing::scripted_step("点击", "False",
                                  Json::array({point.x * 1000.0 / GetSystemMetrics(SM_CXSCREEN),
                                               point.y * 1000.0 / GetSystemMetrics(SM_CYSCREEN)}));
}

TEST_F(WindowsControlAppEndToEnd, TypedKeyAndTaskSteerAClickOnTheTarget) {
    Json first = testing::scripted_step("正在点击测试窗口", "False", Json::array({750, 800}));
    first["delay"] = 1;
    testing::InputProbe probe;
    start_run(Json::array({first, testing::scripted_step("已点击测试窗口", "True", Json::array({0, 0}))}));
    if (HasFatalFailure()) return;
    testing::FakeChatServer& server = *server_;

    ASSERT_TRUE(probe.wait_for("press 1 1440 864", 60)) << "the target window received no click at (750, 800)";
    ASSERT_TRUE(wait_until([&] { return server.request_meta().size() == 2; }, 30));

    // The typed key went through the Credential Manager to the model service.
    EXPECT_TRUE(read_credential("tenvik", "api_key").secret == std::string(testing::kCredentialKey));
    for (const Json& request : server.request_meta()) {
        EXPECT_TRUE(request["headers"].value("authorization", "") ==
                    std::string("Bearer ") + testing::kCredentialKey)
            << "the request did not carry the typed key";
    }
    std::string sent_task = server.user_texts().front();
    EXPECT_TRUE(sent_task.ends_with("\n用户任务为:click the test window")) << sent_task;
}

// Pressing start left the focus in the control window: the run gives it back
// to the window the user was in, so that a first step's keys reach it; a
// click on the log console during the run does not take it away.
TEST_F(WindowsOwnWindows, TheRunsKeysGoToTheUsersWindowNotTheTaskBoxNorTheLogConsole) {
    testing::InputProbe probe;
    Json second = testing::scripted_step("按键", "False", Json::array({0, 0}), "hotkey", "ctrl e");
    second["delay"] = 4;
    start_run(Json::array({testing::scripted_step("按键", "False", Json::array({0, 0}), "hotkey", "ctrl a"), second,
                           testing::scripted_step("完成", "True", Json::array({0, 0}))}));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(probe.wait_for("key 0x41 4", 60)) << "ctrl+a did not reach the user's window";

    // The user clicks into the log console's text while the model answers.
    HWND console = FindWindowW(nullptr, L"后台日志");
    ASSERT_NE(console, nullptr);
    RECT client{};
    GetClientRect(console, &client);
    POINT middle{client.right / 2, client.bottom / 2};
    ClientToScreen(console, &middle);
    testing::click_on_screen(*automation_, middle);
    EXPECT_TRUE(probe.wait_for("key 0x45 4", 60)) << "ctrl+e after a click on the log console went astray";
}

// The log console, which stays on top and is left out of the screenshots,
// steps aside from a target under it: the click reaches the window behind.
TEST_F(WindowsOwnWindows, AClickMeantForTheWindowBehindTheLogConsoleReachesIt) {
    testing::InputProbe probe;
    HWND console = FindWindowW(nullptr, L"后台日志");
    ASSERT_EQ(console, nullptr) << "a log console from elsewhere is open";
    // The console asks for 800, 100 and 600 by 400: its middle, as a share of the 1920 by 1080 screen.
    POINT target{1100, 300};
    start_run(Json::array({testing::scripted_step("点击", "False", Json::array({target.x * 1000.0 / 1920,
                                                                                target.y * 1000.0 / 1080})),
                           testing::scripted_step("完成", "True", Json::array({0, 0}))}));
    if (HasFatalFailure()) return;
    console = FindWindowW(nullptr, L"后台日志");
    ASSERT_NE(console, nullptr);
    std::optional<std::pair<int, int>> press = probe.first_left_press(60);
    ASSERT_TRUE(press) << "the click did not reach the window behind the console";
    EXPECT_LE(std::abs(press->first - target.x), 1);
    EXPECT_LE(std::abs(press->second - target.y), 1);
    RECT moved{};
    GetWindowRect(console, &moved);
    EXPECT_FALSE(PtInRect(&moved, target)) << "the console is still over the target";
}

// A user's Qt scaling variable does not reach the Windows program, whose
// windows so stay in the screen's pixels (the system scales per monitor): the
// control window still steps aside from a target on its own stop button, the
// click reaches the window behind, and the run goes on instead of being
// stopped by its own click.
TEST_F(WindowsOwnWindows, AScaledControlWindowStepsAsideFromATargetOnItsOwnStopButton) {
    testing::EnvironmentOverride scaling("QT_SCALE_FACTOR", "1.5");
    testing::InputProbe probe;
    POINT target{};
    HWND control = nullptr;
    RECT before{};
    start_run([&](const testing::ControlWindow& window) {
        target = window.stop_button;
        control = window.handle;
        GetWindowRect(control, &before);
        return Json::array({click_at(target), testing::scripted_step("完成", "True", Json::array({0, 0}))});
    });
    if (HasFatalFailure()) return;
    std::optional<std::pair<int, int>> press = probe.first_left_press(60);
    ASSERT_TRUE(press) << "the click did not reach the window behind the control window";
    EXPECT_LE(std::abs(press->first - target.x), 1);
    EXPECT_LE(std::abs(press->second - target.y), 1);
    // A press on the stop button would have ended the run before its second request.
    EXPECT_TRUE(wait_until([&] { return server_->request_count() == 2; }, 30)) << "the run stopped after its click";
    RECT after{};
    GetWindowRect(control, &after);
    EXPECT_FALSE(after.left == before.left && after.top == before.top) << "the control window did not step aside";
}

}  // namespace
}  // namespace tenvik
