// ctest-labels: e2e net
//
// The run's safety switches on the real desktop (Xvfb, or Win32 under Wine):
// the stop key pressed and the pointer moved by the user's hands (XTest;
// SendInput and SetCursorPos), and a dry run of the console entry, all
// against the probe window that records what reaches it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "agent/hands_off.h"
#include "agent/run_loop.h"
#include "common/stop_flag.h"
#include "platform/desktop_automation.h"
#include "platform/os_name.h"
#include "settings/config.h"
#include "support/fake_chat_server.h"
#include "support/input_probe.h"
#include "support/output_capture.h"
#include "support/program_run.h"
#include "support/scoped_directory.h"
#include "support/scripted_reply.h"
#include "support/tree_paths.h"
#include "support/user_hands.h"
#include "support/wait_until.h"

namespace tenvik {
namespace {

namespace fs = std::filesystem;
using testing::scripted_step;

const std::string kTask = "当前时间为:2025-03-07 09:05\n用户任务为:安全开关";
// The default stop key, ctrl+alt+shift+f12, as the user presses it.
const std::vector<std::string> kStopKeys{"ctrl", "alt", "shift", "f12"};

std::string console_program() {
    return testing::built_program(os_name() == "Windows" ? "agent/vl_model_test_doubao2.exe"
                                                         : "agent/vl_model_test_doubao2");
}

Json delayed(Json answer, double seconds) {
    answer["delay"] = seconds;
    return answer;
}

bool has_press(const testing::InputProbe& probe) {
    return std::any_of(probe.lines().begin(), probe.lines().end(),
                       [](const std::string& line) { return line.starts_with("press "); });
}

class RunSafetyDesktopTest : public ::testing::Test {
protected:
    void SetUp() override { should_exit = false; }
    void TearDown() override {
        if (run_.joinable()) run_.join();
        set_pause_handler(nullptr);
        // The facility's display connection is not kept across tests.
        set_desktop_automation(nullptr);
        should_exit = false;
    }

    void serve(const Json& script, double move_duration = 0.05, bool dry_run = false) {
        server_ = std::make_unique<testing::FakeChatServer>(script);
        Json config = DEFAULT_CONFIG;
        config["api_config"]["api_key"] = "sk-tenvik-safety-desktop-test";
        config["api_config"]["base_url"] = server_->base_url();
        config["mouse_config"]["move_duration"] = move_duration;
        config["safety_config"]["dry_run"] = dry_run;
        testing::write_file(directory_.file("config.json"), config.dump(4));
        testing::write_file(directory_.file("get_next_action_AI_doubao.txt"), "只回答JSON。");
    }

    // The run loop of this process on a thread of its own, with the real facility.
    void start_run() {
        init_settings_at_startup();
        run_ = std::thread([this] { result_ = auto_control_computer(kTask, 5); });
    }

    testing::TemporaryDirectory directory_;
    testing::WorkingDirectory inside_{directory_.path()};
    testing::CoutCapture output_;
    std::unique_ptr<testing::FakeChatServer> server_;
    std::thread run_;
    std::string result_;
};

// The model request is abandoned: the run ends long before the reply would
// have come, and the click the reply asks for never happens.
TEST_F(RunSafetyDesktopTest, TheStopKeyDuringADelayedReplyStopsTheRunBeforeItActs) {
    testing::InputProbe probe;
    serve(Json::array({delayed(scripted_step("点击", "False", Json::array({500, 500})), 300)}));
    start_run();
    ASSERT_TRUE(testing::wait_until([&] { return server_->request_count() == 1; }, 30));

    testing::press_keys_as_user(kStopKeys);
    run_.join();

    EXPECT_EQ(result_, "程序已被用户中断");
    std::vector<std::string> lines = output_.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "收到停止快捷键 ctrl+alt+shift+f12，正在停止运行..."),
              lines.end());
    probe.wait_for("press ", 1);
    EXPECT_FALSE(has_press(probe));
}

// Stopped in the middle of a 10 s move to the target: the pointer stops
// where it is, no button is held and the click never comes.
TEST_F(RunSafetyDesktopTest, TheStopKeyDuringALongPointerMoveStopsItWithoutAClick) {
    // Under Wine the chord sent while the run's own SendInput moves the pointer
    // reached the hot key in one run of two here and was lost in the other, so
    // this case would only measure Wine; the stop key under Wine is the
    // delayed-reply case above.
    if (os_name() == "Windows") GTEST_SKIP() << "the chord during a pointer move is unreliable under Wine";
    testing::InputProbe probe;
    testing::move_pointer_as_user(0, 0);
    serve(Json::array({scripted_step("点击", "False", Json::array({500, 500}))}), 10);
    start_run();
    ASSERT_TRUE(testing::wait_until([] { return testing::pointer_position().first > 20; }, 30));

    testing::press_keys_as_user(kStopKeys);
    run_.join();

    EXPECT_EQ(result_, "程序已被用户中断");
    auto stopped_at = testing::pointer_position();
    EXPECT_LT(stopped_at.first, 900);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(testing::pointer_position(), stopped_at);
    EXPECT_FALSE(testing::left_button_held());
    probe.wait_for("press ", 1);
    EXPECT_FALSE(has_press(probe));
}

// Step 0 clicks; the user moves the pointer while step 1's reply is under
// way, so step 1 pauses without clicking; going on, step 2 clicks.
TEST_F(RunSafetyDesktopTest, TheUsersPointerMoveDuringAReplyPausesTheRunAndGoingOnActsAgain) {
    testing::InputProbe probe;
    int pauses = 0;
    set_pause_handler([&] { ++pauses; });
    serve(Json::array({scripted_step("第一步", "False", Json::array({500, 500})),
                       delayed(scripted_step("第二步", "False", Json::array({100, 100})), 3),
                       scripted_step("第三步", "False", Json::array({900, 900})),
                       scripted_step("完成", "True", Json::array({0, 0}))}));
    start_run();
    ASSERT_TRUE(testing::wait_until([&] { return server_->request_count() == 2; }, 60));
    testing::move_pointer_as_user(800, 600);
    run_.join();

    EXPECT_EQ(result_, "完成");
    EXPECT_EQ(pauses, 1);
    EXPECT_TRUE(probe.wait_for("press 1 960 540"));
    EXPECT_TRUE(probe.wait_for("press 1 1728 972"));
    for (const std::string& line : probe.lines()) EXPECT_FALSE(line.starts_with("press 1 192 108")) << line;
}

// The console entry in a dry run of three acting steps: the window gets no
// event, the pointer stays, and the report shows the three marked copies.
TEST_F(RunSafetyDesktopTest, ADryRunOfTheConsoleEntryLeavesTheWindowAndThePointerAlone) {
    testing::InputProbe probe;
    testing::move_pointer_as_user(321, 654);
    serve(Json::array({scripted_step("点击", "False", Json::array({500, 500})),
                       scripted_step("输入", "False", Json::array({250, 250}), "double_click", "你好"),
                       scripted_step("拖拽", "False", Json::parse("[[100, 100], [400, 400]]"), "drag"),
                       scripted_step("完成", "True", Json::array({0, 0}))}),
          0.05, true);
    testing::ProgramRun program({console_program()}, directory_.path().string());
    program.write_input("演练三步\n");
    ASSERT_EQ(program.wait_for_exit(120), 0) << program.output() << program.error_output();

    probe.wait_for("", 1);
    EXPECT_EQ(probe.lines(), std::vector<std::string>{});
    EXPECT_EQ(testing::pointer_position(), std::make_pair(321, 654));
    std::vector<std::string> lines = program.output_lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "（演练）已点击 (960.0, 540.0)"), lines.end());
    auto report_line = std::find_if(lines.begin(), lines.end(),
                                    [](const std::string& line) { return line.starts_with("运行报告: "); });
    ASSERT_NE(report_line, lines.end()) << program.output();
    fs::path page = report_line->substr(std::string("运行报告: ").size());
    std::string html = testing::read_file(page);
    EXPECT_NE(html.find("<th>演练</th>"), std::string::npos);
    int marked = 0;
    for (std::size_t at = html.find("标记了目标的截图"); at != std::string::npos; at = html.find("标记了目标的截图", at + 1))
        ++marked;
    EXPECT_EQ(marked, 3);
    for (const char* picture : {"step_0.png", "step_1.png", "step_2.png"})
        EXPECT_TRUE(fs::exists(page.parent_path() / picture)) << picture;
}

}  // namespace
}  // namespace tenvik
