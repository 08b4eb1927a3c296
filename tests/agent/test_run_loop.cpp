// ctest-labels: net
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "agent/action_executor.h"
#include "agent/agent_core.h"
#include "agent/run_loop.h"
#include "common/sleeper.h"
#include "common/text_form.h"
#include "platform/clipboard.h"
#include "platform/desktop_automation.h"
#include "platform/os_name.h"
#include "screen/frame_cache.h"
#include "settings/config.h"
#include "support/fake_chat_server.h"
#include "support/output_capture.h"
#include "support/recording_automation.h"
#include "support/recording_clipboard.h"
#include "support/recording_sleeper.h"
#include "support/scoped_directory.h"

namespace tenvik {
namespace {

namespace fs = std::filesystem;
using testing::OperationRecord;

const std::string kTask = "当前时间为:2025-03-07 09:05\n用户任务为:打开记事本";

// One step reply as the model would send it.
Json reply(const std::string& status, const std::string& completed, const Json& coordinates,
           const std::string& action = "click", const std::string& type_information = "",
           const std::string& element = "按钮") {
    // `completed` is text, not a JSON boolean, because the loop ends on the exact string "True";
    // tests that need another type overwrite the key afterwards.
    return Json{{"current_status", status},          {"whether_completed", completed},
                {"element_info", element},           {"coordinates", coordinates},
                {"action", action},                  {"type_information", type_information}};
}

// The step is dumped to a string because the model's content is text that the loop has to parse.
// answer_text sends content that need not be JSON at all.
Json answer(const Json& step_reply) { return Json{{"content", step_reply.dump()}}; }
Json answer_text(const std::string& text) { return Json{{"content", text}}; }

// The coordinates are mere filler: a reply with "True" ends the run before any action is taken.
Json done(const std::string& status = "任务完成") { return answer(reply(status, "True", Json::array({0, 0}))); }

// A facility whose screenshot fails on the listed calls (counted from 1).
class FailingScreenshots : public testing::RecordingAutomation {
public:
    FailingScreenshots(std::shared_ptr<OperationRecord> record, RgbImage image, std::vector<int> failing_calls)
        : RecordingAutomation(std::move(record), std::move(image)), failing_calls_(std::move(failing_calls)) {}
    // Counting comes before the comparison, so the first call is number 1. A failing call throws
    // before it reaches the base class and therefore leaves no record there.
    RgbImage screenshot() override {
        ++calls_;
        for (int call : failing_calls_) {
            if (call == calls_) throw std::runtime_error("截屏失败(测试)");
        }
        return RecordingAutomation::screenshot();
    }

private:
    std::vector<int> failing_calls_;
    int calls_ = 0;
};

class RunLoopTest : public ::testing::Test {
protected:
    // One record is shared by desktop, sleeper and clipboard, so their operations stand in a
    // single list in the order they happened. The stop flag is global and is cleared so that a run
    // does not start already stopped.
    void SetUp() override {
        set_os_name("Linux");
        record_ = std::make_shared<OperationRecord>();
        automation_ = std::make_shared<testing::RecordingAutomation>(record_, testing::uniform_screenshot());
        set_desktop_automation(automation_);
        sleeper_ = std::make_shared<testing::RecordingSleeper>(record_);
        set_sleeper(sleeper_);
        set_clipboard(std::make_shared<testing::RecordingClipboard>(record_));
        should_exit = false;
    }

    void TearDown() override {
        set_desktop_automation(nullptr);
        set_sleeper(nullptr);
        set_clipboard(nullptr);
        should_exit = false;
    }

    // Writes the settings (changed by `adjust`) and the prompt file for a
    // server with this script and loads them.
    void serve(const Json& script, const std::function<void(Json&)>& adjust = {}) {
        // The server must exist before the settings are written, as its address goes into them. A
        // second call in one test replaces the server, so user_texts and request_count then speak
        // of the new one alone.
        server_ = std::make_unique<testing::FakeChatServer>(script);
        Json config = DEFAULT_CONFIG;
        config["api_config"]["api_key"] = "sk-tenvik-run-loop-test";
        config["api_config"]["base_url"] = server_->base_url();
        // Changes made here travel through the file and the loader as a user's would. A test that
        // edits a loaded setting such as SCREENSHOT_CONFIG must do so after serve, since the next
        // serve loads the settings anew.
        if (adjust) adjust(config);
        testing::write_file(directory_.file("config.json"), config.dump(4));
        testing::write_file(directory_.file("get_next_action_AI_doubao.txt"), "只回答JSON。");
        init_settings_at_startup();
    }


    // Numbers count steps from 1, so step 0 leaves screen_label1.png. In spite of its ending,
    // screen_label.png is a folder here.
    bool marked_copy_exists(int number) const {
        return fs::exists(directory_.path() / "imgs/screen_label.png" / ("screen_label" + std::to_string(number) + ".png"));
    }

    // Every run ends with the line that says how it ended.
    std::string ending_line() const {
        std::vector<std::string> lines = output_.lines();
        return lines.empty() ? "" : lines.back();
    }

    // The run's own lines: before the ending line, every run names its report page.
    std::vector<std::string> lines_before_report() const {
        // Strips the last two lines, checking first that they are the ending line and the report
        // line. ADD_FAILURE is used because the fatal ASSERT macros cannot stand in a function
        // that returns a value; the test is marked as failed and goes on with the lines left.
        std::vector<std::string> lines = output_.lines();
        if (lines.empty() || lines.back().find(" 运行结束：") == std::string::npos) {
            ADD_FAILURE() << "the run did not end with its ending line";
            return lines;
        }
        lines.pop_back();
        if (lines.empty() || !lines.back().starts_with("运行报告: ")) {
            ADD_FAILURE() << "the run did not end with its report line";
            return lines;
        }
        lines.pop_back();
        return lines;
    }

    // The same as text, for failure texts that hold line breaks of their own.
    std::string text_before_report() const {
        std::string text = output_.text();
        // The search runs from the end and asks for a line break in front, so it finds the last
        // line that starts with this text. The cut at one past that break keeps the break itself,
        // and the text still ends with the line feed of the line before the report.
        std::size_t report_line = text.rfind("\n运行报告: ");
        if (report_line == std::string::npos) {
            ADD_FAILURE() << "the run did not end with its report line";
            return text;
        }
        return text.substr(0, report_line + 1);
    }

    int count_lines(const std::string& line, std::size_t since = 0) const {
        int count = 0;
        // Only a line equal to the whole text counts; a line that merely contains it does not.
        for (const std::string& logged : lines_since(since)) count += logged == line;
        return count;
    }

    // The lines logged after the first `since` ones.
    std::vector<std::string> lines_since(std::size_t since) const {
        std::vector<std::string> lines = output_.lines();
        // The clamp keeps the start within the list: with 3 lines logged and `since` at 5, the
        // result is empty instead of a range that begins past the end.
        return {lines.begin() + static_cast<std::ptrdiff_t>(std::min(since, lines.size())), lines.end()};
    }

    // Order matters here: working_directory_ takes its path from directory_, so the folder has to
    // be made first. Destruction runs the other way, and working_directory_ is gone before the
    // folder is.
    testing::TemporaryDirectory directory_;
    testing::WorkingDirectory working_directory_{directory_.path()};
    testing::CoutCapture output_;
    std::shared_ptr<OperationRecord> record_;
    std::shared_ptr<testing::RecordingAutomation> automation_;
    std::shared_ptr<testing::RecordingSleeper> sleeper_;
    std::unique_ptr<testing::FakeChatServer> server_;
};

// A count other than one fails the test without stopping it. With no folder at all, `runs` itself
// is returned, because front() on an empty vector is undefined.
fs::path only_report_folder(const fs::path& runs) {
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(runs)) folders.push_back(entry.path());
    EXPECT_EQ(folders.size(), 1u);
    return folders.empty() ? runs : folders.front();
}

TEST_F(RunLoopTest, SendsTheHistoryOfEarlierRepliesAndTheLastAction) {
    Json r0 = reply("已打开开始菜单", "False", Json::array({500, 500}), "click", "", "开始按钮");
    Json r1 = reply("正在输入", "False", Json::array({100, 100}), "click", "你好", "搜索框");
    serve(Json::array({answer(r0), answer(r1), done("记事本已打开")}));

    EXPECT_EQ(auto_control_computer(kTask), "记事本已打开");

    std::vector<std::string> texts = server_->user_texts();
    ASSERT_EQ(texts.size(), 3u);
    // The first request carries no history, only the line break and the task.
    EXPECT_EQ(texts[0], "\n" + kTask);
    // The history is written with single quotes, as Python prints a dict, not as JSON. The target
    // (500, 500) in thousandths of 1920x1080 becomes (960.0, 540.0) in the report of what was
    // done.
    EXPECT_EQ(texts[1], "之前的AI输出操作为: {'current_status': '已打开开始菜单', 'whether_completed': 'False', "
                        "'element_info': '开始按钮', 'coordinates': [500, 500], 'action': 'click', "
                        "'type_information': ''}\n之前已完成的操作为:鼠标已移动到坐标: (960.0, 540.0)\n"
                        "已点击 (960.0, 540.0)\n\n" + kTask);
    // Earlier replies follow each other without a separator, while the account of what was done
    // covers the latest action alone: the first click at (960.0, 540.0) is no longer told.
    EXPECT_EQ(texts[2], "之前的AI输出操作为: " + to_text_form(r0) + to_text_form(r1) +
                            "\n之前已完成的操作为:鼠标已移动到坐标: (192.0, 108.0)\n已点击 (192.0, 108.0)\n"
                            "已发送: 你好\n\n" + kTask);
    EXPECT_TRUE(marked_copy_exists(1));
    EXPECT_TRUE(marked_copy_exists(2));
    // The third reply completes the task, so there is no action and no marked copy for it.
    EXPECT_FALSE(marked_copy_exists(3));
    EXPECT_EQ(count_lines("=================第 2 次循环==============="), 1);
}

// On 1366x768 shrunk to 100x56 the two sides shrink by different factors:
// each axis goes by its own, in every convention, and the mark follows.
TEST_F(RunLoopTest, EachAxisMapsByItsOwnRatioInTheConfiguredConvention) {
    struct Case {
        Json convention;  // null: the default
        Json point;
        std::string moved_to;
    };
    // Worked through on 1366x768: 990 thousandths give 1352.34 and 760.32. Image pixel (50, 28) of
    // 100x56 gives 50 / 100 * 1366 = 683 and 28 / 56 * 768 = 384; using the width's factor 13.66
    // for the height would give 382.48. A quarter and a half of full scale 1 give 341.5 and 384.
    const Case cases[] = {
        {nullptr, Json::array({990, 990}), "move_to(1352.34, 760.3199999999999, 0.1)"},
        {Json{{"type", "image_pixels"}}, Json::array({50, 28}), "move_to(683.0, 384.0, 0.1)"},
        {Json{{"type", "relative"}, {"full_scale", 1}}, Json::array({0.25, 0.5}), "move_to(341.5, 384.0, 0.1)"},
    };
    testing::write_file(directory_.file("coordinate_convention_relative.txt"), "{full_scale}");
    testing::write_file(directory_.file("coordinate_convention_image_pixels.txt"), "{width} {height}");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moved_to);
        set_desktop_automation(std::make_shared<testing::RecordingAutomation>(record_, testing::uniform_screenshot(1366, 768)));
        serve(Json::array({answer(reply("点击", "False", c.point)), done()}), [&](Json& config) {
            config["screenshot_config"]["max_png"] = 100;
            if (!c.convention.is_null()) config["api_config"]["coordinate_convention"] = c.convention;
        });
        EXPECT_EQ(auto_control_computer(kTask), "任务完成");
        // The record still holds the earlier cases' operations, but the three expected moves
        // differ, so one case cannot pass on another's move.
        std::vector<std::string> operations = record_->lines();
        EXPECT_NE(std::find(operations.begin(), operations.end(), c.moved_to), operations.end())
            << ::testing::PrintToString(operations);
        EXPECT_TRUE(marked_copy_exists(1));
    }
}

// The x coordinate changes with each step, because three equal targets in a row would wipe the
// history and spoil the count. No reply completes the task, so the run ends at its limit of 12
// with the last status.
TEST_F(RunLoopTest, HistoryHoldsTheTenLatestEntries) {
    Json script = Json::array();
    for (int step = 0; step < 12; ++step) {
        script.push_back(answer(reply("第" + std::to_string(step) + "步", "False", Json::array({step * 10, 500}),
                                      "click", "", "E" + std::to_string(step) + ";")));
    }
    serve(script);

    EXPECT_EQ(auto_control_computer(kTask, 12), "第11步");

    std::vector<std::string> texts = server_->user_texts();
    ASSERT_EQ(texts.size(), 12u);
    // When the twelfth request is sent, steps 0 to 10 have been answered. That is eleven entries,
    // so the oldest, E0, has been dropped, and E11 is yet to come.
    const std::string& step11 = texts[11];
    EXPECT_EQ(step11.find("'E0;'"), std::string::npos);
    for (int step = 1; step <= 10; ++step) {
        EXPECT_NE(step11.find("'E" + std::to_string(step) + ";'"), std::string::npos) << step;
    }
    EXPECT_EQ(step11.find("'E11;'"), std::string::npos);
}

TEST_F(RunLoopTest, StepsWithoutReplyAddNoneOrTheEmptyTextAndKeepTheLastAction) {
    Json r0 = reply("第一步", "False", Json::array({500, 500}));
    // Step 1 gets null content and step 2 an empty text. Both count as no response, but they enter
    // the history differently: null as the word None, the empty text as nothing at all.
    serve(Json::array({answer(r0), Json{{"content", nullptr}}, answer_text(""), done()}));

    EXPECT_EQ(auto_control_computer(kTask), "任务完成");

    std::vector<std::string> texts = server_->user_texts();
    ASSERT_EQ(texts.size(), 4u);
    // The click of step 0 is still told as the last thing done, as the two steps without a reply
    // did not act.
    EXPECT_EQ(texts[3], "之前的AI输出操作为: " + to_text_form(r0) + "None" +
                            "\n之前已完成的操作为:鼠标已移动到坐标: (960.0, 540.0)\n已点击 (960.0, 540.0)\n\n" + kTask);
    EXPECT_EQ(count_lines("错误：未收到模型响应"), 2);
}

// A smaller monitor left of the primary one, as the facility reports them.
std::shared_ptr<testing::RecordingAutomation> two_monitor_desktop(std::shared_ptr<OperationRecord> record) {
    // The screenshot is the whole desktop, 1280 + 1920 = 3200 wide. The left monitor starts at y
    // 56 and ends level with the other at 56 + 1024 = 1080. The primary is listed first on
    // purpose: monitor number 1 is nevertheless the left one, so numbers do not follow the
    // facility's order.
    auto desktop = std::make_shared<testing::RecordingAutomation>(std::move(record), testing::uniform_screenshot(3200, 1080));
    desktop->set_monitors({{{1280, 0, 1920, 1080}, true}, {{0, 56, 1280, 1024}, false}});
    return desktop;
}

// Capture, mapping, pointer and marked copy agree on the chosen part of the
// desktop; the log names the monitor once, and the run's own moves are not
// taken for the user's hand.
TEST_F(RunLoopTest, AChosenMonitorIsCapturedMappedAndActedOnAlone) {
    struct Case {
        Json monitor;  // null: the setting is absent
        cv::Size screenshot;
        std::string moved_to;
        std::string clicked;
        std::string monitor_line;  // empty: none expected
        std::pair<double, double> told;  // to the window's listener, on the whole screen
    };
    // The middle of monitor 1 is (640, 512) on the monitor itself and (640, 568) on the desktop,
    // which adds its top of 56. The pointer and the listener get the desktop's values, the log
    // line the monitor's. For the primary, 960 + 1280 gives x 2240. An absent setting behaves as
    // "all": 3200x1080 shrinks to 1280x432 and the middle is (1600, 540).
    const Case cases[] = {
        {nullptr, {1280, 432}, "move_to(1600.0, 540.0, 0.1)", "已点击 (1600.0, 540.0)", "", {1600, 540}},
        {"all", {1280, 432}, "move_to(1600.0, 540.0, 0.1)", "已点击 (1600.0, 540.0)", "", {1600, 540}},
        {1, {1280, 1024}, "move_to(640.0, 568.0, 0.1)", "已点击 (640.0, 512.0)", "1280x1024，位于 (0, 56)", {640, 568}},
        {"primary", {1280, 720}, "move_to(2240.0, 540.0, 0.1)", "已点击 (960.0, 540.0)", "1920x1080，位于 (1280, 0)",
         {2240, 540}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.monitor.dump());
        // The record and the output are shared by the cases, so the counts so far mark where this
        // case begins.
        std::size_t operations_before = record_->lines().size();
        std::size_t lines_before = output_.lines().size();
        set_desktop_automation(two_monitor_desktop(record_));
        std::vector<std::pair<double, double>> told;
        // The callback holds a reference to `told`, a variable of this pass of the loop. It has to
        // be taken out again before the pass ends, or a later run would write to a list that no
        // longer exists.
        set_coordinate_callback([&told](double x, double y) { told.emplace_back(x, y); });
        Json click = answer(reply("点击", "False", Json::array({500, 500})));
        // Two clicks show that the monitor is named once for the run and not once for each step.
        // They stay below the three equal targets that would wipe the history.
        serve(Json::array({click, click, done()}), [&](Json& config) {
            if (!c.monitor.is_null()) config["screenshot_config"]["monitor"] = c.monitor;
        });
        EXPECT_EQ(auto_control_computer(kTask), "任务完成");

        std::vector<std::string> operations = record_->lines();
        operations.erase(operations.begin(), operations.begin() + static_cast<std::ptrdiff_t>(operations_before));
        EXPECT_EQ(std::count(operations.begin(), operations.end(), c.moved_to), 2) << ::testing::PrintToString(operations);
        EXPECT_EQ(count_lines(c.clicked, lines_before), 2);
        int monitor_lines = 0;
        for (const std::string& line : lines_since(lines_before)) monitor_lines += line.starts_with("本次运行截取并操作的显示器: ");
        // Counts the lines by their opening words alone, so a line naming a wrong monitor is
        // caught as well; the next check compares the full text.
        EXPECT_EQ(monitor_lines, c.monitor_line.empty() ? 0 : 1);
        EXPECT_EQ(count_lines("本次运行截取并操作的显示器: " + c.monitor_line, lines_before), c.monitor_line.empty() ? 0 : 1);
        EXPECT_EQ(image_size("imgs/screen.png"), std::optional<cv::Size>(c.screenshot));
        EXPECT_TRUE(marked_copy_exists(2));
        set_coordinate_callback({});
        using Points = std::vector<std::pair<double, double>>;
        EXPECT_EQ(told, Points(2, c.told));
    }
}

// A point beyond the chosen monitor is held at its edge, as the system holds
// a point beyond the whole screen at the screen's edge: the pointer, a drag's
// end and the window's listener stay on that monitor.
TEST_F(RunLoopTest, APointBeyondTheChosenMonitorIsHeldAtItsEdge) {
    struct Case {
        Json coordinates;
        std::string action;
        std::vector<std::string> moves;
        std::vector<std::pair<double, double>> told;
    };
    // Monitor 1 is 1280x1024 at (0, 56); monitor 2 starts at x 1280.
    const Case cases[] = {
        {Json::array({1500, 500}), "click", {"move_to(1279.0, 568.0, 0.1)"}, {{1279, 568}}},
        {Json::array({-200, 1200}), "click", {"move_to(0.0, 1079.0, 0.1)"}, {{0, 1079}}},
        {Json::array({Json::array({500, 500}), Json::array({1500, -10})}), "drag",
         {"move_to(640.0, 568.0, 0.1)", "drag_to(1279.0, 56.0, 1.0)"}, {{640, 568}, {1279, 56}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coordinates.dump());
        std::size_t operations_before = record_->lines().size();
        set_desktop_automation(two_monitor_desktop(record_));
        std::vector<std::pair<double, double>> told;
        set_coordinate_callback([&told](double x, double y) { told.emplace_back(x, y); });
        Json step = reply("点击", "False", c.coordinates);
        step["action"] = c.action;
        serve(Json::array({answer(step), done()}), [](Json& config) { config["screenshot_config"]["monitor"] = 1; });
        EXPECT_EQ(auto_control_computer(kTask), "任务完成");
        set_coordinate_callback({});

        std::vector<std::string> operations = record_->lines();
        std::vector<std::string> pointer_moves;
        for (std::size_t i = operations_before; i < operations.size(); ++i) {
            const std::string& line = operations[i];
            // After acting, the pointer is parked in the top left corner of the chosen monitor,
            // (0, 56) on the desktop. That move belongs to no target and is left out of the
            // comparison.
            if ((line.starts_with("move_to(") || line.starts_with("drag_to(")) && line != "move_to(0.0, 56.0, 0.1)")
                pointer_moves.push_back(line);
        }
        EXPECT_EQ(pointer_moves, c.moves);
        EXPECT_EQ(told, c.told);
    }
}

// A monitor the system does not have fails each capture before anything is
// asked or done, and the run ends naming it and the monitors there are.
TEST_F(RunLoopTest, AMonitorThatIsNotThereFailsTheCaptureNamingTheMonitors) {
    set_desktop_automation(two_monitor_desktop(record_));
    serve(Json::array({done()}), [](Json& config) { config["screenshot_config"]["monitor"] = 3; });
    // Both permitted steps fail at the capture. As the model never answered, the run throws
    // instead of returning a status.
    EXPECT_THROW(auto_control_computer(kTask, 2), std::runtime_error);
    EXPECT_TRUE(server_->user_texts().empty());
    std::vector<std::string> operations = record_->lines();
    EXPECT_EQ(std::count_if(operations.begin(), operations.end(), [](const std::string& op) { return op.starts_with("move_to"); }), 0);
    // The message numbers the monitors as the setting does, left one first, so that a user can
    // pick a valid number from it.
    EXPECT_NE(output_.text().find("截屏过程中发生错误: 没有编号为 3 的显示器。本机的显示器: 1: 1280x1024，位于 (0, 56)；"
                                  "2: 1920x1080，位于 (1280, 0)，主显示器"),
              std::string::npos)
        << output_.text();
}

TEST_F(RunLoopTest, AFailedCaptureRepeatsTheLatestEntry) {
    // Only the second capture fails. Step 0 clicks, step 1 has no picture and asks nothing, and
    // step 2 completes, which makes two requests over three steps.
    set_desktop_automation(std::make_shared<FailingScreenshots>(record_, testing::uniform_screenshot(), std::vector<int>{2}));
    Json r0 = reply("第一步", "False", Json::array({500, 500}));
    serve(Json::array({answer(r0), done()}));

    EXPECT_EQ(auto_control_computer(kTask), "任务完成");

    std::vector<std::string> texts = server_->user_texts();
    ASSERT_EQ(texts.size(), 2u);
    // The step without a picture adds the latest entry again, so r0 stands twice, although the
    // model gave it only once.
    EXPECT_EQ(texts[1], "之前的AI输出操作为: " + to_text_form(r0) + to_text_form(r0) +
                            "\n之前已完成的操作为:鼠标已移动到坐标: (960.0, 540.0)\n已点击 (960.0, 540.0)\n\n" + kTask);
    EXPECT_EQ(count_lines("屏幕截图保存失败"), 1);
}

TEST_F(RunLoopTest, BeforeAnyActionTheHistorySaysSoPlainly) {
    // With the very first capture failing there is no entry to repeat, so nothing is added. The
    // request of the next step already has the history headings, with an empty list of replies,
    // unlike a request sent at step 0, which has none.
    set_desktop_automation(std::make_shared<FailingScreenshots>(record_, testing::uniform_screenshot(), std::vector<int>{1}));
    serve(Json::array({Json{{"content", nullptr}}, done()}));

    auto_control_computer(kTask);

    std::vector<std::string> texts = server_->user_texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "之前的AI输出操作为: \n之前已完成的操作为:尚未执行任何操作\n" + kTask);
    // The null reply has become an entry, None, but no action has been carried out, so the second
    // heading still says so.
    EXPECT_EQ(texts[1], "之前的AI输出操作为: None\n之前已完成的操作为:尚未执行任何操作\n" + kTask);
}

// The repeat is noticed when the third reply arrives, and the replies before it are dropped.
TEST_F(RunLoopTest, ThreeRepliesWithTheSameTargetWipeTheHistory) {
    Json target = Json::array({500, 300});
    Json r0 = reply("一", "False", target);
    Json r1 = reply("二", "False", target);
    Json r2 = reply("三", "False", target);
    serve(Json::array({answer(r0), answer(r1), answer(r2), done()}));

    auto_control_computer(kTask);

    EXPECT_EQ(count_lines("检测到连续3次相同坐标，清空记忆"), 1);
    std::vector<std::string> texts = server_->user_texts();
    ASSERT_EQ(texts.size(), 4u);
    // A position of 0 means the text opens this way, with r2 as the only reply left after the
    // wipe.
    EXPECT_EQ(texts[3].find("之前的AI输出操作为: " + to_text_form(r2) + "\n之前已完成的操作为:鼠标已移动到坐标:"), 0u);
    // The third action is carried out all the same.
    EXPECT_TRUE(marked_copy_exists(3));
}

TEST_F(RunLoopTest, EndsOnTrueOrDifficultWithoutActing) {
    struct EndingCase {
        Json reply;
        std::string result;
        std::string ending;
    };
    // A reply without a completion key is treated as "difficult", and a missing status is given as
    // 未知状态.
    Json without_status_or_completion = Json{{"coordinates", Json::array({1, 2})}};
    // The first two replies carry a real target, so a click would show up in the record if the
    // loop acted before looking at the completion.
    const EndingCase cases[] = {
        {reply("完成了", "True", Json::array({500, 500})), "完成了", "✅ 运行结束：任务已完成，结果: 完成了"},
        {reply("太难了", "difficult", Json::array({500, 500})), "太难了",
         "⚠️ 运行结束：模型放弃了任务（回复 difficult），结果: 太难了"},
        {without_status_or_completion, "未知状态", "⚠️ 运行结束：模型放弃了任务（回复 difficult），结果: 未知状态"},
    };
    for (const EndingCase& c : cases) {
        serve(Json::array({answer(c.reply)}));
        EXPECT_EQ(auto_control_computer(kTask), c.result);
        EXPECT_EQ(ending_line(), c.ending);
        EXPECT_FALSE(marked_copy_exists(1)) << c.result;
        EXPECT_EQ(count_lines("下一步应该点击的元素: 按钮"), 0);
    }
    // The record covers all three cases, so one look at the end is enough.
    for (const std::string& line : record_->lines()) EXPECT_EQ(line.find("click"), std::string::npos) << line;
}

// However a run ends, the facility is told, so that it lets go of what it
// kept open for the run (GNOME's screen-sharing session).
TEST_F(RunLoopTest, EveryRunTellsTheDesktopItsEndHoweverItEnds) {
    // Three ways out are tried in turn: a stop by the user, a completed task and a reply that
    // cannot be read. The counter is never reset, so it must rise by one after each.
    sleeper_->stop_during_wait(1);
    serve(Json::array({answer(reply("继续", "False", Json::array({500, 500})))}));
    EXPECT_EQ(auto_control_computer(kTask), "程序已被用户中断");
    EXPECT_EQ(automation_->runs_ended(), 1);
    // The flag stays set after a stopped run and would stop the next one too.
    should_exit = false;

    serve(Json::array({answer(reply("完成了", "True", Json::array({500, 500})))}));
    EXPECT_EQ(auto_control_computer(kTask), "完成了");
    EXPECT_EQ(automation_->runs_ended(), 2);

    serve(Json::array({answer_text("no json here")}));
    EXPECT_THROW(auto_control_computer(kTask), std::exception);
    EXPECT_EQ(automation_->runs_ended(), 3);
}

TEST_F(RunLoopTest, LowerCaseTrueOrAJsonTrueGoesOn) {
    Json json_true = reply("继续", "", Json::array({500, 500}));
    // The helper can only write text, so the boolean is put in afterwards. Neither it nor the
    // lower-case "true" is the exact string "True", so both steps act and the limit of 2 ends the
    // run.
    json_true["whether_completed"] = true;
    serve(Json::array({answer(reply("继续", "true", Json::array({500, 500}))), answer(json_true)}));

    EXPECT_EQ(auto_control_computer(kTask, 2), "继续");
    EXPECT_EQ(server_->user_texts().size(), 2u);
    EXPECT_TRUE(marked_copy_exists(2));
}

TEST_F(RunLoopTest, StepLimitEndsWithTheLatestStatus) {
    serve(Json::array({answer(reply("点了一下", "False", Json::array({500, 500})))}));

    EXPECT_EQ(auto_control_computer(kTask, 1), "点了一下");
    EXPECT_EQ(ending_line(), "⏱️ 运行结束：已达到步数上限（1 步），任务未完成，最后状态: 点了一下");
    EXPECT_TRUE(marked_copy_exists(1));
    EXPECT_EQ(server_->user_texts().size(), 1u);
    fs::path page = only_report_folder(directory_.path() / "runs") / "report.html";
    EXPECT_NE(testing::read_file(page).find("<footer class=\"end step-limit\">"), std::string::npos);

    // With a limit of 0 no step is taken: the server's count stays at 1, and the result is the
    // status a run starts with, 未完成.
    EXPECT_EQ(auto_control_computer(kTask, 0), "未完成");
    EXPECT_EQ(ending_line(), "⏱️ 运行结束：已达到步数上限（0 步），任务未完成，最后状态: 未完成");
    EXPECT_EQ(server_->user_texts().size(), 1u);
}

TEST_F(RunLoopTest, AStopDuringAStepEndsItBeforeItsNextOperationAndThenTheRun) {
    sleeper_->stop_during_wait(1);  // the wait right after the click
    // The reply asks for text to be typed after the click, so there is still an operation left for
    // the stop to prevent.
    serve(Json::array({answer(reply("继续", "False", Json::array({500, 500}), "click", "hello"))}));

    EXPECT_EQ(auto_control_computer(kTask), "程序已被用户中断");
    EXPECT_EQ(server_->user_texts().size(), 1u);
    std::vector<std::string> operations = record_->lines();
    ASSERT_FALSE(operations.empty());
    // The wait is the last thing recorded: the flag is looked at again before the paste.
    EXPECT_EQ(operations.back(), "sleep(0.2)");  // no paste, no return to the corner
    // A step cut short leaves no marked copy, even though its click was made.
    EXPECT_FALSE(marked_copy_exists(1));
    EXPECT_EQ(lines_before_report().back(), "检测到退出标志，停止循环...");
    EXPECT_EQ(count_lines("检测到退出标志，停止循环..."), 1);
    EXPECT_EQ(ending_line(), "⏹️ 运行结束：已被用户停止");
}

TEST_F(RunLoopTest, AStopDuringTheModelQueryAbandonsItAndNothingIsDone) {
    Json slow = answer(reply("继续", "False", Json::array({500, 500})));
    // The reply is held back for a minute, far longer than the stop needs, so the run has to give
    // up the waiting request to end early.
    slow["delay"] = 60;
    serve(Json::array({slow}));
    // Waiting for the request to arrive, rather than for a fixed time, puts the stop inside the
    // query on a slow machine too.
    std::jthread stopper([&] {
        while (server_->request_count() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        should_exit = true;
    });

    EXPECT_EQ(auto_control_computer(kTask), "程序已被用户中断");
    stopper.join();
    // Apart from the capture and the failsafe setting nothing may be recorded: no move, click or
    // wait.
    for (const std::string& operation : record_->lines())
        EXPECT_TRUE(operation == "screenshot()" || operation.starts_with("set_failsafe(")) << operation;
    EXPECT_EQ(count_lines("检测到退出标志，停止循环..."), 1);
    // Giving up the query is a stop and not a failure, so no error line is logged for it.
    for (const std::string& line : output_.lines()) EXPECT_FALSE(line.starts_with("发生错误")) << line;
}

// A run whose steps all failed before the model answered did nothing: it ends
// with the failure of its last step, logged once.
TEST_F(RunLoopTest, ARunWithoutAnyModelReplyFailsWithTheReasonOfItsLastStep) {
    struct Case {
        const char* name;
        std::function<void(Json&)> adjust;
        std::string reason;
    };
    // The first case fails at the request, for want of a key, and the second at saving the
    // screenshot, as no image format belongs to the ending .xyz. Either way the server receives
    // nothing.
    const Case cases[] = {
        {"no key", [](Json& config) { config["api_config"]["api_key"] = ""; }, "未收到模型响应: 未设置API Key"},
        {"no image writer", [](Json& config) { config["screenshot_config"]["input_path"] = "imgs/screen.xyz"; },
         "屏幕截图保存失败: 截屏过程中发生错误: "},
    };
    for (const Case& c : cases) {
        serve(Json::array({done()}), c.adjust);
        std::size_t before = output_.lines().size();
        // Caught by hand instead of with EXPECT_THROW, because the exception's text is compared
        // with the reason and with the logged line.
        try {
            auto_control_computer(kTask, 3);
            ADD_FAILURE() << c.name << ": the run ended as if it had done something";
        } catch (const std::runtime_error& e) {
            std::string failure = e.what();
            EXPECT_TRUE(failure.starts_with("本次运行没有一步得到模型回复，最后一步的原因: " + c.reason)) << failure;
            // OpenCV's texts end in a line feed of their own.
            EXPECT_TRUE(text_before_report().ends_with("发生错误: " + failure + "\n")) << c.name;
        }
        // A step fails in one of these two ways, and the sum over the three permitted steps is 3:
        // a failed step does not end the run, the limit does.
        EXPECT_EQ(count_lines("屏幕截图保存失败", before) + count_lines("错误：未收到模型响应", before), 3) << c.name;
        EXPECT_TRUE(server_->user_texts().empty()) << c.name;
    }
}

// A bad limit ends the run at once with the key's name. It does not count as a failed capture,
// after which the loop would go on to the next step. The last run shows that 1, the smallest value
// allowed, works.
TEST_F(RunLoopTest, ALongestScreenshotEdgeBelowOneIsRefusedNamingTheKey) {
    for (int max_png : {0, -5}) {
        serve(Json::array({done()}), [&](Json& config) { config["screenshot_config"]["max_png"] = max_png; });
        std::size_t before = output_.lines().size();
        EXPECT_THROW(auto_control_computer(kTask), std::runtime_error);
        EXPECT_EQ(lines_before_report().back(), "发生错误: 配置文件的 screenshot_config.max_png 必须是不小于1的整数，当前为 " +
                                              std::to_string(max_png));
        EXPECT_EQ(count_lines("屏幕截图保存失败", before), 0);
    }
    serve(Json::array({done()}), [](Json& config) { config["screenshot_config"]["max_png"] = 1; });
    EXPECT_EQ(auto_control_computer(kTask), "任务完成");
}

// Every failure that ends a run is in the log once, also one before the first step.
TEST_F(RunLoopTest, EveryFailureThatEndsARunIsLoggedOnce) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string logged;
    };
    // The cases break different stages: clearing the old marked copies, reading the settings, and
    // reading the model's reply. The last has only a prefix to check, as the parser's wording is
    // left open.
    const Case cases[] = {
        {"marked copies folder is a file",
         [&] { testing::write_file(directory_.path() / "imgs/screen_label.png", "not a folder"); },
         "发生错误: filesystem error: directory iterator cannot open directory: Not a directory [imgs/screen_label.png]"},
        {"no output_path", [] { SCREENSHOT_CONFIG.erase("output_path"); },
         "发生错误: 配置文件的 screenshot_config 缺少键 output_path"},
        {"reply that cannot be read", [] {}, "发生错误: "},
    };
    for (const Case& c : cases) {
        serve(Json::array({answer_text("no json here")}));
        std::size_t before = output_.lines().size();
        // Comes after serve, which loads the settings anew and would undo the erased key.
        c.arrange();
        EXPECT_THROW(auto_control_computer(kTask), std::exception) << c.name;
        std::vector<std::string> lines = lines_since(before);
        ASSERT_FALSE(lines.empty()) << c.name;
        // The ending line gives the same reason without the words 发生错误, so that prefix is cut from
        // the expected text. For the third case nothing remains, and only the opening of the line
        // is checked.
        EXPECT_TRUE(lines.back().starts_with("❌ 运行结束：运行失败，原因: " + c.logged.substr(std::string("发生错误: ").size())))
            << c.name << ": " << lines.back();
        lines.pop_back();
        // A run that got as far as its first step names its report last.
        if (!lines.empty() && lines.back().starts_with("运行报告: ")) lines.pop_back();
        ASSERT_FALSE(lines.empty()) << c.name;
        EXPECT_TRUE(lines.back().starts_with(c.logged)) << c.name << ": " << lines.back();
        int failure_lines = 0;
        for (const std::string& line : lines) failure_lines += line.starts_with("发生错误: ");
        // Counted over this case's lines alone, as a failure reported at two levels of the loop
        // would appear twice.
        EXPECT_EQ(failure_lines, 1) << c.name;
        // Clears away the file of the first case, which would otherwise make the later ones fail
        // for its reason. remove_all accepts a path that does not exist.
        fs::remove_all(directory_.path() / "imgs/screen_label.png");
    }
}

TEST_F(RunLoopTest, AReplyThatCannotBeReadEndsTheRunWithTheFailure) {
    serve(Json::array({answer_text("no json here")}));

    EXPECT_THROW(auto_control_computer(kTask), std::runtime_error);
    std::vector<std::string> lines = lines_before_report();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("发生错误: ", 0), 0u) << lines.back();
}

TEST_F(RunLoopTest, ANonFiniteTargetEndsTheRunWithTheFailureBeforeThePointerMoves) {
    // Written out as raw text because NaN and -Infinity are not valid JSON values. The loop's
    // parser accepts them, so it is the check of the coordinates that must refuse them; it names
    // the first one, nan.
    serve(Json::array({answer_text(R"({"current_status": "继续", "whether_completed": "False", "element_info": "按钮", )"
                                   R"("coordinates": [NaN, -Infinity], "action": "click", "type_information": ""})"),
                       done()}));

    EXPECT_THROW(auto_control_computer(kTask), std::exception);
    EXPECT_EQ(lines_before_report().back(), "发生错误: 坐标格式无效: 坐标值不是有限的数字, 收到 nan");
    for (const std::string& operation : record_->lines()) EXPECT_EQ(operation.find("move_to"), std::string::npos);
    EXPECT_EQ(count_lines("已点击 (100000, 0)"), 0);
    // One request only: the second scripted reply is never asked for, as the failure ends the run
    // instead of the step.
    EXPECT_EQ(server_->user_texts().size(), 1u);
}

TEST_F(RunLoopTest, AMissingScreenshotSettingEndsTheRunNamingTheKey) {
    serve(Json::array({done()}));
    // Erased from the loaded settings after serve. The run ends before the model is asked, so the
    // server sees no request.
    SCREENSHOT_CONFIG.erase("input_path");

    EXPECT_THROW(auto_control_computer(kTask), std::runtime_error);
    EXPECT_EQ(lines_before_report().back(), "发生错误: 配置文件的 screenshot_config 缺少键 input_path");
    EXPECT_TRUE(server_->user_texts().empty());
}

TEST_F(RunLoopTest, MarkedCopiesAreNumberedByStepAndOldOnesRemoved) {
    fs::path labels = directory_.path() / "imgs/screen_label.png";
    // Of these four files only the first fits the pattern of a marked copy. The others differ in
    // name, in ending or in the case of one letter, and must survive the clearing.
    testing::write_file(labels / "screen_label9.png", "old");
    testing::write_file(labels / "notes.txt", "keep");
    testing::write_file(labels / "screen_label_keep.jpg", "keep");
    testing::write_file(labels / "Screen_label7.png", "keep");
    // Four actions, of which only the click and the drag have a target on the screen. The numbers
    // go by step and not by copy, so copies 2 and 4 exist while 1 and 3 stay missing.
    serve(Json::array({answer(reply("热键", "False", Json::array({0, 0}), "hotkey", "ctrl c")),
                       answer(reply("点击", "False", Json::array({500, 500}))),
                       answer(reply("等待", "False", Json::array({0, 0}), "page_loading")),
                       answer(reply("拖拽", "False", Json::parse("[[100, 100], [900, 900]]"), "drag")), done()}));

    auto_control_computer(kTask);

    EXPECT_EQ(count_lines("已清空label文件夹: imgs/screen_label.png"), 1);
    EXPECT_FALSE(fs::exists(labels / "screen_label9.png"));
    EXPECT_TRUE(fs::exists(labels / "notes.txt"));
    EXPECT_TRUE(fs::exists(labels / "screen_label_keep.jpg"));
    EXPECT_TRUE(fs::exists(labels / "Screen_label7.png"));
    EXPECT_FALSE(marked_copy_exists(1));
    EXPECT_TRUE(marked_copy_exists(2));
    EXPECT_FALSE(marked_copy_exists(3));
    EXPECT_TRUE(marked_copy_exists(4));
}

TEST_F(RunLoopTest, WithoutALabelDirectoryNothingIsRemovedOrLogged) {
    serve(Json::array({done()}));

    auto_control_computer(kTask);

    // The folder does not exist when the run starts, so there is nothing to clear and no line may
    // claim it.
    for (const std::string& line : output_.lines()) EXPECT_EQ(line.find("已清空label文件夹"), std::string::npos);
}

// The only report folder of the test's working directory.

TEST_F(RunLoopTest, EveryRunWritesAReportPageOfWhatItSawAnsweredAndDid) {
    // The element's name comes from the model and ends up in an HTML page, so markup in it has to
    // appear as text and not as a tag.
    Json hostile = reply("已点击", "False", Json::array({500, 500}), "click", "", "<script>alert(1)</script>");
    // Four kinds of step: a click, a hotkey, an empty reply and the completion. Each must have its
    // own section and picture in the report, also the ones that did nothing.
    serve(Json::array({answer(hostile), answer(reply("复制", "False", Json::array({0, 0}), "hotkey", "ctrl c")),
                       answer_text(""), done("记事本已打开")}));

    EXPECT_EQ(auto_control_computer(kTask), "记事本已打开");

    fs::path folder = only_report_folder(directory_.path() / "runs");
    fs::path page_path = folder / "report.html";
    // The report line and the ending line are the only two that follow the run's own lines.
    EXPECT_EQ(lines_before_report().size() + 2, output_.lines().size());
    EXPECT_EQ(output_.lines()[output_.lines().size() - 2], "运行报告: " + page_path.string());
    EXPECT_EQ(count_lines("运行报告: " + page_path.string()), 1);
    std::string page = testing::read_file(page_path);
    for (int step = 0; step < 4; ++step) {
        EXPECT_NE(page.find("id=\"step-" + std::to_string(step) + "\""), std::string::npos) << step;
        EXPECT_TRUE(fs::exists(folder / ("step_" + std::to_string(step) + ".png"))) << step;
    }
    // For a step with a target, the report shows the marked copy, byte for byte, and not the bare
    // screenshot.
    EXPECT_EQ(testing::read_file(folder / "step_0.png"),
              testing::read_file(directory_.path() / "imgs/screen_label.png/screen_label1.png"));
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(page.find("执行热键操作: ctrl+c"), std::string::npos);
    EXPECT_NE(page.find("（回复为空文本）"), std::string::npos);
    EXPECT_NE(page.find("<h2>任务已完成</h2>"), std::string::npos);
    EXPECT_NE(page.find(server_->base_url()), std::string::npos);
    // The page names the service's address but must not contain the key used with it.
    EXPECT_EQ(page.find("sk-tenvik-run-loop-test"), std::string::npos);
}

// The attempts of a request that were tried again stand in their step's part of the report.
TEST_F(RunLoopTest, RetriedAttemptsOfTheRequestAreInTheStepsPartOfTheReport) {
    // The script is used up by requests, not by steps: the first entry fails the first attempt,
    // and the second answers the retry within the same step.
    serve(Json::array({Json{{"status", 503}, {"error", "忙"}}, done("好了")}));
    EXPECT_EQ(auto_control_computer(kTask), "好了");
    const std::string retry_line = "模型请求第1次尝试失败（模型服务返回 HTTP 503: 忙），0.5秒后进行第2次尝试（最多3次）";
    EXPECT_EQ(count_lines(retry_line), 1);
    std::string page = testing::read_file(only_report_folder(directory_.path() / "runs") / "report.html");
    std::size_t step = page.find("id=\"step-0\"");
    std::size_t retries = page.find("<h3 class=\"retried\">模型请求的重试</h3>\n<pre class=\"retried\">" + retry_line);
    ASSERT_NE(step, std::string::npos);
    EXPECT_NE(retries, std::string::npos) << page;
    // The retries must stand after the opening of step 0, the run's only step, and not ahead of it
    // in the page's head.
    EXPECT_LT(step, retries);
}

TEST_F(RunLoopTest, AReportThatCannotBeWrittenIsLoggedOnceAndTheRunGoesOn) {
    // A plain file takes the place of the parent folder, so the report folder cannot be created
    // below it.
    testing::write_file(directory_.path() / "blocker", "a file where the report folder should go");
    serve(Json::array({answer(reply("点击", "False", Json::array({500, 500}))), done("完成")}));
    // Set after serve, which would otherwise load the default again. The path is relative to the
    // test's working directory.
    REPORT_CONFIG["directory"] = "blocker/runs";

    EXPECT_EQ(auto_control_computer(kTask), "完成");

    int failures = 0;
    for (const std::string& line : output_.lines()) {
        failures += line.starts_with("运行报告写入失败: ");
        EXPECT_FALSE(line.starts_with("运行报告: ")) << line;
    }
    // Two steps are taken, yet the failure is logged once and not again for the second.
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(marked_copy_exists(1));
}

TEST_F(RunLoopTest, TurnedOffTheRunLeavesNoReportAndNoReportLine) {
    serve(Json::array({answer(reply("点击", "False", Json::array({500, 500}))), done("完成")}));
    REPORT_CONFIG["enabled"] = false;

    EXPECT_EQ(auto_control_computer(kTask), "完成");

    std::vector<std::string> lines = output_.lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), "✅ 运行结束：任务已完成，结果: 完成");
    // The timing of the last model query stands directly before the ending line, where the report
    // line would otherwise come between them.
    EXPECT_TRUE(lines[lines.size() - 2].starts_with("AI分析用时: ")) << lines[lines.size() - 2];
    for (const std::string& line : lines) EXPECT_FALSE(line.starts_with("运行报告")) << line;
    EXPECT_FALSE(fs::exists(directory_.path() / "runs"));
}

}  // namespace
}  // namespace tenvik
