// ctest-labels: e2e gui x11
//
// control_app with a start-up setting it cannot use: the failure is shown in a
// message box, as well as on standard error, before the program ends with 1.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/child_process.h"
#include "support/program_run.h"
#include "support/scoped_directory.h"
#include "support/scoped_environment.h"
#include "support/virtual_display.h"
#include "support/x11_window.h"
#include "support/tree_paths.h"
#include "support/xdotool.h"

namespace tenvik {
namespace {

using testing::windows_titled;

// Waits up to 30 s until at least `count` windows with this title are shown.
std::vector<std::string> wait_for_windows_titled(const std::string& title, std::size_t count) {
    std::vector<std::string> found;
    for (int waited = 0; waited < 300 && found.size() < count; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        found = windows_titled(title);
    }
    return found;
}

std::string control_app_program() {
    return testing::built_program("ui/control_app");
}

TEST(ControlAppStartup, ABadStartUpSettingIsShownInAMessageBoxBeforeTheExit) {
    struct Case {
        const char* mouse_and_execution;
        const char* named;
    };
    const Case cases[] = {
        {R"("mouse_config": {"move_duration": 0.1, "failsafe": "yes"})", "mouse_config.failsafe"},
        {R"("mouse_config": {"move_duration": "fast", "failsafe": false})", "mouse_config.move_duration"},
        {R"("mouse_config": {"move_duration": 12, "failsafe": false})", "mouse_config.move_duration 必须在0到10之间"},
        {R"("execution_config": {"default_max_iterations": 1.5})", "execution_config.default_max_iterations"},
    };
    testing::VirtualDisplay display(1280, 720);
    const std::string program = control_app_program();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        testing::TemporaryDirectory work;
        testing::write_file(work.file("config.json"), std::string("{") + c.mouse_and_execution + "}");
        testing::ProgramRun app({program}, work.path().string());

        std::vector<std::string> boxes = wait_for_windows_titled("Tenvik电脑", 1);
        ASSERT_EQ(boxes.size(), 1u) << "no message box came up";
        EXPECT_TRUE(windows_titled("后台日志").empty()) << "the program went on after the failure";
        testing::ask_window_to_close(boxes[0]);

        EXPECT_EQ(app.wait_for_exit(30), 1);
        EXPECT_NE(app.error_output().find(c.named), std::string::npos) << app.error_output();
    }
}

// A Wayland session is refused like a bad start-up setting: a message box,
// standard error, status 1.
TEST(ControlAppStartup, AWaylandSessionIsRefusedInAMessageBox) {
    testing::VirtualDisplay display(1280, 720);
    const std::string program = control_app_program();
    testing::TemporaryDirectory work;
    testing::EnvironmentOverride session_type("WAYLAND_DISPLAY", "wayland-0");
    testing::ProgramRun app({program}, work.path().string());
    std::vector<std::string> boxes = wait_for_windows_titled("Tenvik电脑", 1);
    ASSERT_EQ(boxes.size(), 1u) << "no message box came up";
    EXPECT_TRUE(windows_titled("后台日志").empty());
    testing::ask_window_to_close(boxes[0]);
    EXPECT_EQ(app.wait_for_exit(30), 1);
    EXPECT_NE(app.error_output().find("X11/Xorg"), std::string::npos) << app.error_output();
}

// A settings file that is there but cannot be parsed: the program goes on,
// and the problem is shown in a box beside the two windows.
TEST(ControlAppStartup, AnUnparsableSettingsFileIsShownInABoxAndTheProgramGoesOn) {
    testing::VirtualDisplay display(1280, 720);
    const std::string program = control_app_program();
    testing::TemporaryDirectory work;
    testing::write_file(work.file("config.json"), R"({"api_config": {"base_url": "http://own.example",)");
    testing::ProgramRun app({program}, work.path().string());
    // The control window and the box.
    EXPECT_EQ(wait_for_windows_titled("Tenvik电脑", 2).size(), 2u);
    EXPECT_EQ(windows_titled("后台日志").size(), 1u);
    for (const std::string& id : windows_titled("后台日志")) testing::ask_window_to_close(id);
    for (const std::string& id : windows_titled("Tenvik电脑")) testing::ask_window_to_close(id);
    EXPECT_EQ(app.wait_for_exit(30), 0);
}

}  // namespace
}  // namespace tenvik
