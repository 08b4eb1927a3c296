// ctest-labels: net
//
// The run's safety switches with recording stand-ins of the desktop: a dry
// run, the refusal of the stop key as a hotkey, and the pause when the user
// takes the pointer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "agent/action_executor.h"
#include "agent/hands_off.h"
#include "agent/run_safety.h"
#include "agent/run_loop.h"
#include "common/stop_flag.h"
#include "common/text_form.h"
#include "platform/console_text.h"
#include "platform/desktop_automation.h"
#include "platform/desktop_session.h"
#include "platform/os_name.h"
#include "report/html_text.h"
#include "settings/config.h"
#include "support/fake_chat_server.h"
#include "support/output_capture.h"
#include "support/recorded_desktop.h"
#include "support/recording_automation.h"
#include "support/scoped_directory.h"

namespace tenvik {
namespace {

namespace fs = std::filesystem;
using testing::OperationRecord;

const std::string kTask = "当前时间为:2025-03-07 09:05\n用户任务为:演练";

Json reply(const std::string& element, const Json& coordinates, const std::string& action = "click",
           const std::string& type_information = "", const std::string& completed = "False") {
    return Json{{"current_status", "第" + element + "步"}, {"whether_completed", completed},
                {"element_info", element},                {"coordinates", coordinates},
                {"action", action},                       {"type_information", type_information}};
}

Json answer(const Json& step_reply) { return Json{{"content", step_reply.dump()}}; }

Json done() { return answer(reply("完成", Json::array({0, 0}), "click", "", "True")); }

// A facility whose pointer the user moves just before the listed screenshots
// (counted from 1): between the end of one step and the next step's action.
class UserMovesThePointer : public testing::RecordingAutomation {
public:
    UserMovesThePointer(std::shared_ptr<OperationRecord> record, std::vector<std::pair<int, ScreenPoint>> moves)
        : RecordingAutomation(std::move(record), testing::uniform_screenshot()), moves_(std::move(moves)) {}
    RgbImage screenshot() override {
        ++calls_;
        for (const auto& [call, point] : moves_) {
            if (call == calls_) put_pointer(point);
        }
        return RecordingAutomation::screenshot();
    }

private:
    std::vector<std::pair<int, ScreenPoint>> moves_;
    int calls_ = 0;
};

// A facility whose pointer the user takes right after the run first looked
// where it is: while the model answers the first step.
class UserMovesThePointerDuringTheFirstAnswer : public testing::RecordingAutomation {
public:
    UserMovesThePointerDuringTheFirstAnswer(std::shared_ptr<OperationRecord> record, ScreenPoint user_point)
        : RecordingAutomation(std::move(record), testing::uniform_screenshot()), user_point_(user_point) {}
    ScreenPoint pointer_position() override {
        ScreenPoint now = RecordingAutomation::pointer_position();
        if (++calls_ == 1) put_pointer(user_point_);
        return now;
    }

private:
    ScreenPoint user_point_;
    int calls_ = 0;
};

class RunSafetyTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_os_name("Linux");
        should_exit = false;
    }

    void TearDown() override {
        set_pause_handler(nullptr);
        should_exit = false;
    }

    void use_facility(std::shared_ptr<DesktopAutomation> facility) { set_desktop_automation(std::move(facility)); }

    // Settings with this safety section (no stop key unless given, so that
    // no test here takes a chord from the desktop) for a model server with
    // this script.
    void serve(const Json& script, bool dry_run, bool hands_off = true, const std::string& stop_key = "") {
        server_ = std::make_unique<testing::FakeChatServer>(script);
        Json config = DEFAULT_CONFIG;
        config["api_config"]["api_key"] = "sk-tenvik-run-safety-test";
        config["api_config"]["base_url"] = server_->base_url();
        config["safety_config"] = Json{{"stop_key", stop_key}, {"hands_off", hands_off}, {"dry_run", dry_run}};
        testing::write_file(directory_.file("config.json"), config.dump(4));
        testing::write_file(directory_.file("get_next_action_AI_doubao.txt"), "只回答JSON。");
        init_settings_at_startup();
    }

    // The desktop operations recorded: neither waits nor log lines nor the
    // screenshots and the fail-safe switch of the settings.
    std::vector<std::string> desktop_operations() {
        std::vector<std::string> operations;
        for (const std::string& line : record_->lines()) {
            if (line.starts_with("log: ") || line.starts_with("sleep(") || line == "screenshot()" ||
                line.starts_with("set_failsafe("))
                continue;
            operations.push_back(line);
        }
        return operations;
    }

    bool logged(const std::string& line) const {
        std::vector<std::string> lines = output_.lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    std::string report_page() const {
        for (const std::string& line : output_.lines()) {
            if (line.starts_with("运行报告: ")) return testing::read_file(line.substr(std::string("运行报告: ").size()));
        }
        ADD_FAILURE() << "no report line";
        return "";
    }

    testing::TemporaryDirectory directory_;
    testing::WorkingDirectory working_directory_{directory_.path()};
    testing::CoutCapture output_;
    testing::RecordedDesktop desktop_;
    // Where the facility records; a test may give it a fresh one.
    std::shared_ptr<OperationRecord> record_ = desktop_.record;
    std::unique_ptr<testing::FakeChatServer> server_;
};

int occurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

TEST_F(RunSafetyTest, ADryRunDoesEverythingButTouchTheDesktop) {
    Json r0 = reply("A", Json::array({500, 500}));
    Json r1 = reply("B", Json::array({100, 100}), "double_click", "你好");
    Json r2 = reply("C", Json::parse("[[100, 100], [900, 900]]"), "drag");
    serve(Json::array({answer(r0), answer(r1), answer(r2), done()}), true);

    EXPECT_EQ(auto_control_computer(kTask), "第完成步");

    EXPECT_EQ(desktop_operations(), std::vector<std::string>{});
    for (const char* line : {"（演练）鼠标已移动到坐标: (960.0, 540.0)", "（演练）已点击 (960.0, 540.0)",
                             "（演练）鼠标已移动到坐标: (192.0, 108.0)", "（演练）已双击 (192.0, 108.0)",
                             "（演练）已粘贴: 你好", "（演练）已发送", "（演练）鼠标已移动到拖拽起点: (192.0, 108.0)",
                             "（演练）已完成拖拽操作: (192.0, 108.0) -> (1728.0, 972.0)"}) {
        EXPECT_TRUE(logged(line)) << line;
    }
    EXPECT_FALSE(logged("已点击 (960.0, 540.0)"));
    // The model is told what a real run would tell it.
    std::vector<std::string> texts = server_->user_texts();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[1], "之前的AI输出操作为: " + to_text_form(r0) +
                            "\n之前已完成的操作为:鼠标已移动到坐标: (960.0, 540.0)\n已点击 (960.0, 540.0)\n\n" + kTask);
    for (int number : {1, 2, 3}) {
        EXPECT_TRUE(fs::exists(directory_.path() / "imgs/screen_label.png" /
                               ("screen_label" + std::to_string(number) + ".png")))
            << number;
    }
    std::string page = report_page();
    EXPECT_NE(page.find("<th>演练</th>"), std::string::npos);
    EXPECT_EQ(occurrences(page, "标记了目标的截图"), 3);
}

TEST_F(RunSafetyTest, ARealRunActsAndItsReportSaysNothingOfADryRun) {
    serve(Json::array({answer(reply("A", Json::array({500, 500}))), done()}), false);

    auto_control_computer(kTask);

    EXPECT_EQ(desktop_operations(), (std::vector<std::string>{"move_to(960.0, 540.0, 0.1)", "click()",
                                                              "move_to(0.0, 0.0, 0.1)"}));
    EXPECT_TRUE(logged("已点击 (960.0, 540.0)"));
    EXPECT_EQ(report_page().find("<th>演练</th>"), std::string::npos);
}

TEST_F(RunSafetyTest, AHotkeyThatWouldPressTheStopKeyFailsWithoutPressingIt) {
    struct Case {
        std::string stop_key;
        std::string keys;
        bool refused;
    };
    const Case cases[] = {
        {"ctrl+alt+shift+f12", "ctrl alt shift f12", true},
        {"ctrl+alt+shift+f12", "shift F12 ctrlright alt", true},
        {"ctrl+alt+shift+f12", "ctrl alt f12", false},
        {"", "ctrl alt shift f12", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys + " / " + c.stop_key);
        auto record = std::make_shared<OperationRecord>();
        use_facility(std::make_shared<testing::RecordingAutomation>(record));
        // Only the refusal is under test here: the chord is not taken from the desktop.
        RunSafetyScope scope(SafetySettings{c.stop_key, false, false});
        try {
            move_mouse_to_coordinates(Json::array({0, 0}), "hotkey", c.keys);
            EXPECT_FALSE(c.refused);
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(c.refused);
            EXPECT_EQ(std::string(e.what()), "拒绝执行热键操作: 它会按下停止运行的快捷键 " + c.stop_key);
        }
        EXPECT_EQ(record->lines().size(), c.refused ? 0u : 1u);
    }
}

// Step 0 acts and leaves the pointer at (0, 0); the user moves it before
// step 1 acts; step 1 pauses instead of acting, and the run goes on with a
// fresh screenshot at step 2.
class HandsOffTest : public RunSafetyTest {
protected:
    void run_with_user_move(ScreenPoint user_point, bool hands_off, bool dry_run = false) {
        use_facility(std::make_shared<UserMovesThePointer>(record_, std::vector<std::pair<int, ScreenPoint>>{
                                                                        {2, user_point}}));
        serve(Json::array({answer(r0), answer(r1), answer(r2), done()}), dry_run, hands_off);
        result_ = auto_control_computer(kTask);
    }

    int clicks() {
        std::vector<std::string> operations = desktop_operations();
        return static_cast<int>(std::count(operations.begin(), operations.end(), "click()"));
    }

    const Json r0 = reply("A", Json::array({500, 500}));
    const Json r1 = reply("B", Json::array({100, 100}));
    const Json r2 = reply("C", Json::array({900, 900}));
    std::string result_;
    int pauses_ = 0;
};

TEST_F(HandsOffTest, TheUsersMovePausesTheRunAndGoingOnActsAtTheNextStep) {
    set_pause_handler([this] {
        ++pauses_;
        record_->add("paused");
    });
    run_with_user_move({800, 600}, true);

    EXPECT_EQ(result_, "第完成步");
    EXPECT_EQ(pauses_, 1);
    EXPECT_EQ(desktop_operations(),
              (std::vector<std::string>{"move_to(960.0, 540.0, 0.1)", "click()", "move_to(0.0, 0.0, 0.1)", "paused",
                                        "move_to(1728.0, 972.0, 0.1)", "click()", "move_to(0.0, 0.0, 0.1)"}));
    EXPECT_TRUE(logged("检测到用户移动了鼠标（从 (0, 0) 到 (800, 600)），运行已暂停，本步的操作不执行"));
    EXPECT_TRUE(logged("继续运行，重新截图"));
    // No marked copy for the step that did not act; the model hears nothing of its reply.
    EXPECT_FALSE(fs::exists(directory_.path() / "imgs/screen_label.png/screen_label2.png"));
    EXPECT_TRUE(fs::exists(directory_.path() / "imgs/screen_label.png/screen_label3.png"));
    std::vector<std::string> texts = server_->user_texts();
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[2].find("'element_info': 'B'"), std::string::npos) << texts[2];
    EXPECT_NE(report_page().find("用户移动了鼠标，运行暂停，本步的操作未执行"), std::string::npos);
}

TEST_F(HandsOffTest, EndingThePauseEndsTheRunAsAStop) {
    set_pause_handler([this] {
        ++pauses_;
        should_exit = true;
        throw StopRequested();
    });
    run_with_user_move({800, 600}, true);

    EXPECT_EQ(result_, "程序已被用户中断");
    EXPECT_EQ(pauses_, 1);
    EXPECT_EQ(clicks(), 1);
    EXPECT_TRUE(logged("检测到退出标志，停止循环..."));
}

TEST_F(HandsOffTest, OnlyAMoveBeyondTheToleranceOfHandsOnARealRunPauses) {
    struct Case {
        ScreenPoint user_point;
        bool hands_off;
        bool dry_run;
        int pauses;
    };
    const Case cases[] = {
        {{kHandsOffTolerance, kHandsOffTolerance}, true, false, 0},
        {{kHandsOffTolerance + 1, 0}, true, false, 1},
        {{0, kHandsOffTolerance + 1}, true, false, 1},
        {{800, 600}, false, false, 0},
        {{800, 600}, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.user_point.x) + "," + std::to_string(c.user_point.y) +
                     (c.hands_off ? " hands off" : "") + (c.dry_run ? " dry run" : ""));
        pauses_ = 0;
        set_pause_handler([this] { ++pauses_; });
        record_ = std::make_shared<OperationRecord>();
        run_with_user_move(c.user_point, c.hands_off, c.dry_run);
        EXPECT_EQ(pauses_, c.pauses);
        EXPECT_EQ(clicks(), c.dry_run ? 0 : 3 - c.pauses);
    }
}

// A desktop that tells a program only where the program itself put the
// pointer (wlroots): the run names its desktop, and says that hands-off has
// nothing to watch rather than pretend.
class PointerHidingDesktop : public UserMovesThePointer {
public:
    using UserMovesThePointer::UserMovesThePointer;
    bool sees_user_pointer() override { return false; }
};

TEST_F(HandsOffTest, ADesktopThatHidesTheUsersPointerRunsWithoutHandsOffAndSaysSo) {
    const std::string unavailable =
        "这个桌面不告诉程序用户把鼠标移到了哪里，免手动检测（safety_config.hands_off）在本次运行中不起作用。"
        "要停止运行，请用停止快捷键、控制窗口的“⏹ 停止执行”按钮，或在终端里按 Ctrl+C";
    // Without hands-off first, as the log is read as a whole.
    for (bool hands_off : {false, true}) {
        SCOPED_TRACE(hands_off ? "hands off" : "hands on");
        pauses_ = 0;
        set_pause_handler([this] { ++pauses_; });
        record_ = std::make_shared<OperationRecord>();
        use_facility(std::make_shared<PointerHidingDesktop>(record_, std::vector<std::pair<int, ScreenPoint>>{
                                                                         {2, {800, 600}}}));
        serve(Json::array({answer(r0), answer(r1), answer(r2), done()}), false, hands_off);
        auto_control_computer(kTask);

        EXPECT_EQ(pauses_, 0);
        EXPECT_EQ(clicks(), 3);
        EXPECT_EQ(logged(unavailable), hands_off);
        EXPECT_TRUE(logged("桌面: " + desktop_backend_text()));
        EXPECT_NE(report_page().find("<tr><th>桌面</th><td class=\"text\">" + html_escape(desktop_backend_text())),
                  std::string::npos);
    }
}

// Where the pointer was before the run's first move is the user's business.
TEST_F(HandsOffTest, NothingIsCheckedBeforeTheRunsFirstMove) {
    set_pause_handler([this] { ++pauses_; });
    use_facility(
        std::make_shared<UserMovesThePointer>(record_, std::vector<std::pair<int, ScreenPoint>>{{1, {700, 700}}}));
    serve(Json::array({answer(r0), done()}), false, true);

    auto_control_computer(kTask);

    EXPECT_EQ(pauses_, 0);
    EXPECT_EQ(clicks(), 1);
}

// Before the run's first move the pointer's place at the step's screenshot is
// the reference: a user who takes the mouse while the model is asked for the
// first step gets no click either.
TEST_F(HandsOffTest, AMoveWhileTheFirstStepWaitsForTheModelPausesTheRun) {
    set_pause_handler([this] {
        ++pauses_;
        record_->add("paused");
    });
    use_facility(std::make_shared<UserMovesThePointerDuringTheFirstAnswer>(record_, ScreenPoint{700, 700}));
    serve(Json::array({answer(r0), answer(r1), done()}), false, true);

    auto_control_computer(kTask);

    EXPECT_EQ(pauses_, 1);
    EXPECT_TRUE(logged("检测到用户移动了鼠标（从 (0, 0) 到 (700, 700)），运行已暂停，本步的操作不执行"));
    EXPECT_EQ(desktop_operations(),
              (std::vector<std::string>{"paused", "move_to(192.0, 108.0, 0.1)", "click()", "move_to(0.0, 0.0, 0.1)"}));
}

// With nobody at a terminal the console's pause cannot wait: the run fails.
TEST_F(HandsOffTest, TheConsolesPauseWithoutATerminalEndsTheRunWithAFailure) {
    if (input_is_terminal()) GTEST_SKIP() << "standard input is a terminal here";
    EXPECT_THROW(run_with_user_move({800, 600}, true), std::runtime_error);
    EXPECT_EQ(clicks(), 1);
    EXPECT_TRUE(logged("发生错误: 运行已暂停，但标准输入不是终端，没有人能让它继续，运行结束"));
}

}  // namespace
}  // namespace tenvik
