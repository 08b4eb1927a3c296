// ctest-labels: e2e net x11
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/utf8.h"
#include "common/version.h"
#include "platform/desktop_run_lock.h"
#include "platform/process_info.h"
#include "screen/frame_cache.h"
#include "settings/config.h"
#include "support/fake_chat_server.h"
#include "support/input_probe.h"
#include "support/program_run.h"
#include "support/randr_monitors.h"
#include "support/scoped_directory.h"
#include "support/scoped_environment.h"
#include "support/scripted_reply.h"
#include "support/tree_paths.h"
#include "support/virtual_display.h"

namespace tenvik {
namespace {

namespace fs = std::filesystem;

using testing::scripted_step;

std::string console_program() { return testing::built_program("agent/vl_model_test_doubao2"); }

// Compares whole lines, so it suits output with fixed wording. Output that carries a time, a text
// from the model or the prompt in front needs has_line_starting().
bool has_line(const std::vector<std::string>& lines, const std::string& wanted) {
    return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

// A match counts at the start of a line and nowhere else. The prompt ends without a line feed and
// piped input is not echoed, so what the program prints after it continues the same line:
// "正在处理..." is found there behind "请输入您的需求：".
bool has_line_starting(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(prefix); });
}

// Runs the built console program as a child process against a fake model server. A test calls
// serve() first, because start() hands over nothing but the directory in which serve() left the
// settings, then feeds standard input, waits for the exit and checks output, requests and files.
class ConsoleEntryTest : public ::testing::Test {
protected:
    // Settings and prompt file for a model server answering with this script.
    void serve(const Json& script, const std::function<void(Json&)>& adjust = {}) {
        // Tests with several cases call serve() once per case. Assignment alone would destroy the
        // old server after the new one is built, so the reset keeps the two from existing at the
        // same time.
        server_.reset();
        server_ = std::make_unique<testing::FakeChatServer>(script);
        // A full copy of the defaults, so a test changes its own settings and leaves the shared
        // constant alone. The server has to exist already, as its address goes into base_url.
        Json config = DEFAULT_CONFIG;
        config["api_config"]["api_key"] = "sk-tenvik-console-test";
        config["api_config"]["base_url"] = server_->base_url();
        config["mouse_config"]["move_duration"] = 0.05;
        // Runs after the fixture's own values are set and before the file is written, so a test
        // can override any of them.
        if (adjust) adjust(config);
        testing::write_file(directory_.file("config.json"), config.dump(4));
        // This text is the bare system message under the default convention. The convention test
        // compares against the same literal, so the two have to change together.
        testing::write_file(directory_.file("get_next_action_AI_doubao.txt"), "只回答JSON。");
    }

    // The settings are read from disk by the child, so a test that rewrites config.json has to do
    // so before this call. The caller owns the run and can start several in turn on the same
    // directory, which then share its files.
    std::unique_ptr<testing::ProgramRun> start() {
        return std::make_unique<testing::ProgramRun>(std::vector<std::string>{console_program()},
                                                     directory_.path().string());
    }


    // The wording each convention adds to the prompt, as shipped.
    void copy_convention_wordings() {
        for (const char* kind : {"relative", "image_pixels", "smart_resize_pixels"}) {
            std::string name = std::string("coordinate_convention_") + kind + ".txt";
            fs::copy_file(testing::source_tree_path("resources/" + name), directory_.path() / name,
                          fs::copy_options::overwrite_existing);
        }
    }

    // Despite its name, screen_label.png is a directory holding one numbered file per marked step.
    // Numbers count steps from 1, and a step that marks nothing leaves a gap instead of shifting
    // the later numbers.
    bool marked_copy_exists(int number) const {
        return fs::exists(directory_.path() / "imgs/screen_label.png" /
                          ("screen_label" + std::to_string(number) + ".png"));
    }

    // A new fixture object is built for each test, so no files carry over between tests. Members
    // are destroyed in reverse order, which ends the server before its directory is removed.
    testing::TemporaryDirectory directory_;
    std::unique_ptr<testing::FakeChatServer> server_;
};

// Click, paste Chinese text, a chord, a drag, done: on a real window of the
// 1920x1080 display, whose screenshots are shrunk to 1280x720.
TEST_F(ConsoleEntryTest, CarriesOutAScriptedTaskOnARealWindow) {
    testing::InputProbe probe;
    // One reply per step. By default coordinates are thousandths of the screen's sides, whatever
    // size the screenshot has: 500, 500 means 960, 540 on 1920x1080, and the drag from 100, 100 to
    // 400, 400 runs from 192, 108 to 768, 432.
    serve(Json::array({scripted_step("点击窗口", "False", Json::array({500, 500})),
                       scripted_step("输入文字", "False", Json::array({250, 250}), "click", "你好，世界"),
                       scripted_step("全选", "False", Json::array({0, 0}), "hotkey", "ctrl b"),
                       scripted_step("拖拽", "False", Json::parse("[[100, 100], [400, 400]]"), "drag"),
                       scripted_step("任务已完成", "True", Json::array({0, 0}))}));
    auto program = start();
    program->write_input("在窗口里操作\n");

    ASSERT_EQ(program->wait_for_exit(120), 0) << program->output() << program->error_output();

    std::vector<std::string> lines = program->output_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), std::string("Tenvik ") + tenvik_version());
    EXPECT_TRUE(has_line(lines, "=== 本地图片分析工具 ==="));
    EXPECT_TRUE(has_line(lines, "按 Ctrl+C 可以随时退出程序"));
    EXPECT_TRUE(has_line_starting(lines, "请输入您的需求：正在处理..."));
    EXPECT_TRUE(has_line(lines, "用户任务为:在窗口里操作"));
    EXPECT_TRUE(has_line_starting(lines, "处理时间: "));
    // The farewell belongs to an interrupted run; a task that completes ends without it, although
    // both exit with status 0.
    EXPECT_FALSE(has_line(lines, "程序已成功退出"));

    EXPECT_TRUE(probe.wait_for("press 1 960 540"));
    EXPECT_TRUE(probe.wait_for("pasted 你好，世界"));
    EXPECT_TRUE(probe.wait_for("enter 你好，世界"));
    EXPECT_TRUE(probe.wait_for("key b 4"));
    EXPECT_TRUE(probe.wait_for("press 1 192 108"));
    EXPECT_TRUE(probe.wait_for("release 1 768 432"));

    std::vector<std::string> texts = server_->user_texts();
    // Five requests for five replies: no step asked twice, and the run stopped at the reply that
    // said the task was complete. Index 3 is the fourth request, so its history ends with the
    // third step, where the reply's "ctrl b" has become "ctrl+b".
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_TRUE(texts[0].starts_with("\n当前时间为:")) << texts[0];
    EXPECT_TRUE(texts[0].ends_with("\n用户任务为:在窗口里操作")) << texts[0];
    EXPECT_TRUE(texts[3].find("之前已完成的操作为:执行热键操作: ctrl+b\n\n当前时间为:") != std::string::npos)
        << texts[3];
    // Steps 1, 2 and 4 act at a place on the screen and leave a marked copy. The hotkey of step 3
    // and the completion of step 5 have coordinates in their replies too, but nothing is marked
    // for them.
    EXPECT_TRUE(marked_copy_exists(1));
    EXPECT_TRUE(marked_copy_exists(2));
    EXPECT_FALSE(marked_copy_exists(3));
    EXPECT_TRUE(marked_copy_exists(4));
    EXPECT_FALSE(marked_copy_exists(5));
}

// A model that answers in each convention, to four decimals, for the pixel
// (1500, 1000) of the 1920x1080 display, clicks that pixel, also where the
// screenshot's sides shrank by different factors (max_png 100: 100x56, 10: 10x6).
TEST_F(ConsoleEntryTest, EveryCoordinateConventionClicksTheTargetPixel) {
    copy_convention_wordings();
    const double target_x = 1500;
    const double target_y = 1000;
    struct Case {
        Json convention;  // null: the default
        int max_png;
        double answer_x;  // exact; written to four decimals
        double answer_y;
    };
    // Each answer is the target carried into the convention's own units. With max_png 100 the
    // image is 100x56, so y = 1000 becomes 1000 * 56 / 1080 = 51.8519. Scaling that back by the
    // factor of the width, 19.2, would give about 995.6, which the tolerance of one pixel rejects;
    // using each side's own factor gives 1000.
    const Case cases[] = {
        {nullptr, 100, target_x / 1920 * 1000, target_y / 1080 * 1000},
        {Json{{"type", "relative"}, {"full_scale", 999}}, 1280, target_x / 1920 * 999, target_y / 1080 * 999},
        {Json{{"type", "relative"}, {"full_scale", 1}}, 100, target_x / 1920, target_y / 1080},
        {Json{{"type", "relative"}, {"full_scale", 100}}, 10, target_x / 1920 * 100, target_y / 1080 * 100},
        {Json{{"type", "image_pixels"}}, 1280, target_x * 1280 / 1920, target_y * 720 / 1080},
        {Json{{"type", "image_pixels"}}, 100, target_x * 100 / 1920, target_y * 56 / 1080},
        // 1280x720 is seen as 1288x728, 100x56 as 112x56.
        {Json{{"type", "smart_resize_pixels"}}, 1280, target_x * 1288 / 1920, target_y * 728 / 1080},
        {Json{{"type", "smart_resize_pixels"}}, 100, target_x * 112 / 1920, target_y * 56 / 1080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.convention.dump() + " max_png " + std::to_string(c.max_png));
        // Four decimals are enough even at full scale 1, the coarsest case: 1500 / 1920 = 0.78125
        // is written as 0.7813, which maps back to 1500.096.
        auto four_decimals = [](double value) { return std::round(value * 10000) / 10000; };
        Json point = Json::array({four_decimals(c.answer_x), four_decimals(c.answer_y)});
        // A new probe per case, made before the program starts, so that the first press it reports
        // belongs to this case and not to an earlier one.
        testing::InputProbe probe;
        serve(Json::array({scripted_step("点击目标", "False", point), scripted_step("完成", "True", point)}),
              [&](Json& config) {
                  if (!c.convention.is_null()) config["api_config"]["coordinate_convention"] = c.convention;
                  config["screenshot_config"]["max_png"] = c.max_png;
              });
        auto program = start();
        program->write_input("点击目标\n");
        ASSERT_EQ(program->wait_for_exit(60), 0) << program->output() << program->error_output();
        std::optional<std::pair<int, int>> pressed = probe.first_left_press();
        ASSERT_TRUE(pressed.has_value()) << ::testing::PrintToString(probe.lines());
        EXPECT_NEAR(pressed->first, target_x, 1);
        EXPECT_NEAR(pressed->second, target_y, 1);
        // The model was told the convention, unless it is the default.
        std::string system = server_->request_bodies().at(0)["messages"][0]["content"];
        // Comparing two truth values checks both directions: under the default the message is
        // exactly the prompt file's text, and under a named convention it must differ from it.
        EXPECT_EQ(system == "只回答JSON。", c.convention.is_null()) << system;
        EXPECT_TRUE(marked_copy_exists(1));
    }
}

// One X screen divided by RandR into a 1920x1080 primary monitor and a
// 1280x1024 one right of it: a model that answers for the chosen monitor's
// screenshot clicks the pixel it means there, in the default convention and
// in one of pixels.
TEST_F(ConsoleEntryTest, AChosenMonitorIsTheScreenTheModelSeesAndActsOn) {
    // 3200 is the sum of the two monitor widths, 1920 + 1280. The display is declared before the
    // monitors that divide it, so it also outlives them.
    testing::VirtualDisplay display(3200, 1080);
    testing::RandrMonitors monitors({{{0, 0, 1920, 1080}, true}, {{1920, 0, 1280, 1024}, false}});
    copy_convention_wordings();
    struct Case {
        Json monitor;
        Json convention;  // null: the default
        Json answer;
        std::pair<int, int> target;
        std::pair<int, int> screenshot;
    };
    // Targets are in coordinates of the whole X screen, answers in those of the monitor. For
    // monitor 2, 453.125 / 1000 * 1280 = 580, plus its left edge at 1920 gives 2500, and 683.59375
    // / 1000 * 1024 = 700. For the primary one, 1000 * 1920 / 1280 = 1500 and 666.6667 * 1080 /
    // 720 = 1000.
    const Case cases[] = {
        // 1280x1024 is not shrunk at max_png 1280: pixels of the screenshot are the monitor's.
        {2, nullptr, Json::array({453.125, 683.59375}), {2500, 700}, {1280, 1024}},
        {"primary", Json{{"type", "image_pixels"}}, Json::array({1000, 666.6667}), {1500, 1000}, {1280, 720}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.monitor.dump());
        testing::InputProbe probe;
        serve(Json::array({scripted_step("点击目标", "False", c.answer), scripted_step("完成", "True", c.answer)}),
              [&](Json& config) {
                  config["screenshot_config"]["monitor"] = c.monitor;
                  if (!c.convention.is_null()) config["api_config"]["coordinate_convention"] = c.convention;
              });
        auto program = start();
        program->write_input("点击目标\n");
        ASSERT_EQ(program->wait_for_exit(60), 0) << program->output() << program->error_output();
        std::optional<std::pair<int, int>> pressed = probe.first_left_press();
        ASSERT_TRUE(pressed.has_value()) << ::testing::PrintToString(probe.lines());
        EXPECT_NEAR(pressed->first, c.target.first, 1);
        EXPECT_NEAR(pressed->second, c.target.second, 1);
        // The size of the saved screenshot shows that one monitor was captured: the whole
        // 3200x1080 screen has a different shape and could not shrink to either expected size.
        std::optional<cv::Size> screenshot = image_size((directory_.path() / "imgs/screen.png").string());
        ASSERT_TRUE(screenshot.has_value());
        EXPECT_EQ(std::pair(screenshot->width, screenshot->height), c.screenshot);
        EXPECT_TRUE(marked_copy_exists(1));
    }
}

TEST_F(ConsoleEntryTest, InterruptsDuringTheWaitAreEachAnnouncedAndStopTheRunAtItsFirstStep) {
    serve(Json::array({scripted_step("不应被询问", "True", Json::array({0, 0}))}));
    auto program = start();
    ASSERT_TRUE(program->wait_for_output("按 Ctrl+C 可以随时退出程序", 10));
    program->write_input("任务\n");
    ASSERT_TRUE(program->wait_for_output("请输入您的需求：", 10));
    program->send_signal(SIGINT);
    // The second signal must wait for the first announcement. Pending signals of the same number
    // are not queued, so two sent back to back could merge into one and the count of two below
    // would fail.
    ASSERT_TRUE(program->wait_for_output("收到中断信号，正在优雅退出...", 10)) << program->output();
    program->send_signal(SIGINT);

    ASSERT_EQ(program->wait_for_exit(30), 0) << program->error_output();
    std::vector<std::string> lines = program->output_lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "收到中断信号，正在优雅退出..."), 2);
    EXPECT_TRUE(has_line(lines, "检测到退出标志，停止循环..."));
    EXPECT_TRUE(has_line_starting(lines, "处理时间: "));
    EXPECT_EQ(lines.back(), "程序已成功退出");
    // The interrupt takes effect before the first step asks the model, so the scripted reply stays
    // unused.
    EXPECT_TRUE(server_->request_bodies().empty());
}

TEST_F(ConsoleEntryTest, EndOfInputAtThePromptEndsWithStatusOne) {
    serve(Json::array({scripted_step("不应被询问", "True", Json::array({0, 0}))}));
    auto program = start();
    // Closing without writing gives the prompt an end of input, which is a different case from an
    // empty line: that one is read as a task and refused for being blank.
    program->close_input();

    EXPECT_EQ(program->wait_for_exit(30), 1);
    EXPECT_FALSE(program->error_output().empty());
    EXPECT_FALSE(has_line_starting(program->output_lines(), "正在处理..."));
}

TEST_F(ConsoleEntryTest, ATaskThatIsNotUtf8IsRefusedBeforeAnyStep) {
    serve(Json::array({scripted_step("不应被询问", "True", Json::array({0, 0}))}));
    auto program = start();
    // The two valid characters take three bytes each, so the first bad byte is the seventh,
    // counted from 1 as in the message. 0xC4 opens a two-byte sequence, but 0xE3 cannot continue
    // it.
    program->write_input("打开\xc4\xe3\xba\xc3\n");  // "打开" in UTF-8, then "你好" in GBK

    EXPECT_EQ(program->wait_for_exit(30), 1);
    EXPECT_EQ(program->error_output(), "输入的需求不是有效的UTF-8文本（第7个字节无效），请以UTF-8编码输入\n");
    EXPECT_EQ(program->output().find("正在处理..."), std::string::npos) << program->output();
    EXPECT_FALSE(fs::exists(directory_.path() / "imgs/screen.png"));
    EXPECT_TRUE(server_->request_bodies().empty());
}

// As the window does: a task of white space only (Unicode's, U+3000
// included) is no task.
TEST_F(ConsoleEntryTest, ATaskOfWhiteSpaceOnlyIsRefusedBeforeAnyStep) {
    serve(Json::array({scripted_step("不应被询问", "True", Json::array({0, 0}))}));
    // The three runs share one server and one directory, so the checks after the loop cover them
    // all: a screenshot or request from any of them would still be there.
    for (const char* input : {"\n", "   \t \n", "\u3000\u3000\n"}) {
        SCOPED_TRACE(input);
        auto program = start();
        program->write_input(input);
        EXPECT_EQ(program->wait_for_exit(30), 1);
        EXPECT_EQ(program->error_output(), "输入的需求为空（只有空白字符），请输入要执行的任务\n");
        EXPECT_EQ(program->output().find("正在处理..."), std::string::npos) << program->output();
    }
    EXPECT_FALSE(fs::exists(directory_.path() / "imgs/screen.png"));
    EXPECT_TRUE(server_->request_bodies().empty());
}

// No key anywhere: the steps skip the model as before, and the start of the
// run says once how to provide a key.
TEST_F(ConsoleEntryTest, WithoutAnyKeyTheStartOfTheRunSaysHowToProvideOne) {
    serve(Json::array({scripted_step("不应被询问", "True", Json::array({0, 0}))}));
    Json config = Json::parse(testing::read_file(directory_.file("config.json")));
    config["api_config"]["api_key"] = "";
    // With the model skipped, no reply can declare the task complete, so the iteration limit is
    // what ends the run. It is also why the skip message is expected twice further down.
    config["execution_config"]["max_visual_model_iterations"] = 2;
    testing::write_file(directory_.file("config.json"), config.dump(4));
    auto program = start();
    program->write_input("任务\n");
    program->wait_for_exit(60);

    std::vector<std::string> lines = program->output_lines();
    auto is_hint = [](const std::string& line) { return line.starts_with("提示：没有找到API密钥"); };
    // Stops the test unless there is exactly one hint, which makes it valid to dereference the
    // iterator found next.
    ASSERT_EQ(std::count_if(lines.begin(), lines.end(), is_hint), 1) << program->output();
    auto hint = std::find_if(lines.begin(), lines.end(), is_hint);
    auto first_step = std::find(lines.begin(), lines.end(), "=================第 0 次循环===============");
    EXPECT_LT(hint, first_step);
    EXPECT_NE(hint->find("secret-tool store --label=tenvik service tenvik username api_key"), std::string::npos);
    EXPECT_NE(hint->find("api_config.api_key"), std::string::npos);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "提示：配置文件中未设置API Key，跳过模型分析"), 2);
    EXPECT_TRUE(server_->request_bodies().empty());
}

// One agent per desktop: a second one on the same display refuses to run,
// naming the first, and leaves the first one's marked copies alone.
TEST_F(ConsoleEntryTest, ASecondAgentOnTheSameDesktopIsRefusedNamingTheFirst) {
    serve(Json::array({scripted_step("不应被询问", "True", Json::array({0, 0}))}));
    const fs::path first_agents_copy = directory_.path() / "imgs/screen_label.png/screen_label1.png";
    testing::write_file(first_agents_copy, "the running agent's marked copy");
    // The test process plays the first agent: it takes the lock itself, so the refusal must name
    // this process's own number. The lock is held by a local that lives to the end of the test,
    // well past the second program's exit.
    DesktopRunLockAttempt running = try_lock_desktop_for_run();
    ASSERT_TRUE(running.lock);
    auto program = start();
    program->write_input("任务\n");

    EXPECT_EQ(program->wait_for_exit(60), 1);
    EXPECT_NE(program->error_output().find("这个桌面上已有另一个Tenvik（进程号 " + std::to_string(current_process_id()) + "）"),
              std::string::npos)
        << program->error_output();
    EXPECT_TRUE(fs::exists(first_agents_copy));
    EXPECT_TRUE(server_->request_bodies().empty());
}

// In a Wayland session the agent would click blind: it refuses at start-up,
// on standard error, unless the settings allow it.
TEST_F(ConsoleEntryTest, AWaylandSessionIsRefusedAtStartUpUnlessAllowed) {
    serve(Json::array({scripted_step("完成", "True", Json::array({0, 0}))}));
    // Set before either program starts, since a child process gets its environment at launch. It
    // stays in force for both runs, so what differs between them is the setting alone.
    testing::EnvironmentOverride session_type("XDG_SESSION_TYPE", "wayland");
    auto refused = start();
    EXPECT_EQ(refused->wait_for_exit(30), 1);
    EXPECT_TRUE(refused->error_output().starts_with("当前是Wayland桌面会话")) << refused->error_output();
    // This run was given no input, so it has to exit on its own before prompting; a program
    // waiting for a task would run into the timeout.
    EXPECT_EQ(refused->output().find("请输入您的需求"), std::string::npos);

    Json config = Json::parse(testing::read_file(directory_.file("config.json")));
    config["execution_config"]["allow_wayland"] = true;
    testing::write_file(directory_.file("config.json"), config.dump(4));
    auto allowed = start();
    allowed->write_input("任务\n");
    EXPECT_EQ(allowed->wait_for_exit(60), 0) << allowed->error_output();
    EXPECT_TRUE(has_line_starting(allowed->output_lines(), "警告：当前是Wayland会话"));
    // The server was started once for both runs. A total of one request means that the refused run
    // sent none and the allowed one used the single reply.
    EXPECT_EQ(server_->request_bodies().size(), 1u);
}

TEST_F(ConsoleEntryTest, AFailureInsideARunEndsWithStatusOneAndItsDescription) {
    serve(Json::array({Json{{"content", "no json here"}}}));
    auto program = start();
    program->write_input("任务\n");

    EXPECT_EQ(program->wait_for_exit(60), 1);
    std::vector<std::string> lines = program->output_lines();
    auto failure = std::find_if(lines.begin(), lines.end(),
                                [](const std::string& line) { return line.starts_with("发生错误: "); });
    ASSERT_NE(failure, lines.end()) << program->output();
    // The description is taken from standard output and then looked for on standard error, so the
    // test demands that both tell the same failure without fixing its wording. The prefix length
    // is in bytes, as substr() needs.
    std::string description = failure->substr(std::string("发生错误: ").size());
    EXPECT_NE(program->error_output().find(description), std::string::npos) << program->error_output();
    EXPECT_FALSE(has_line_starting(lines, "处理时间: "));
}

// Where a text holds what a terminal takes as commands: C0 controls other
// than tab and line feed, DEL, C1 controls, bytes that are not UTF-8.
std::string terminal_commands_in(std::string_view text) {
    std::string found;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = utf8_sequence_length(text, at);
        // A length of 0 means that no valid sequence starts here, so nothing is decoded. Checking
        // code points instead of bytes matters for C1 controls: U+009B arrives as the valid pair
        // C2 9B, while a byte such as 9B inside a longer character is harmless.
        char32_t code_point = length == 0 ? 0 : utf8_code_point(text, at, length);
        if (length == 0 || (code_point < 0x20 && code_point != U'\t' && code_point != U'\n') ||
            (code_point >= 0x7f && code_point <= 0x9f)) {
            found += "@" + std::to_string(at) + " ";
        }
        // After a bad byte the scan moves on by one, so it always advances and can pick up the
        // next valid sequence.
        at += length == 0 ? 1 : length;
    }
    return found;
}

// A reply's control characters (a terminal's escape sequences among them)
// reach neither the terminal nor the log raw, in the reply itself, the
// element, the text pasted, the status and a failure's description; the
// window gets the model's text as it is.
TEST_F(ConsoleEntryTest, ControlCharactersOfRepliesReachTheTerminalEscaped) {
    // Builds a reply with controls in its fields. JSON writes those below U+0020 as escapes, so
    // they turn raw again when the program parses the reply, and that is where its own escaping is
    // put to the test.
    auto step = [](const std::string& status, const std::string& completed, const std::string& action,
                   const std::string& text) {
        Json reply{{"current_status", status}, {"whether_completed", completed},
                   {"element_info", "输入框\x1b[8m"}, {"coordinates", Json::array({250, 250})},
                   {"action", action}, {"type_information", text}};
        // Raw controls around the JSON as well, where only the logged reply shows them.
        return Json{{"content", "\x1b]0;title\x07```json\n" + reply.dump() + "\n```\x1b[2J"}};
    };
    // The literal is split because a hex escape takes in all the hex digits that follow: written
    // in one piece, "\x01b" would be the single character 0x1B instead of 0x01 and a "b".
    const std::string pasted = "a\x01" "b\x1b[31mc";
    struct Case {
        Json script;
        int status;
        std::vector<std::string> escaped;  // lines or their beginnings, on standard output
        std::string error_output;  // part of standard error
    };
    // The doubled backslashes stand for the visible text \x1b that should be printed. The C1
    // control sent as C2 9B is shown by its code point, as \x9b. In the second case the unknown
    // key name ends the run with status 1, and its description must be escaped on both streams.
    const Case cases[] = {
        {Json::array({step("输入中", "False", "click", pasted), step("完成\x1b[2J\xc2\x9b", "True", "click", "")}), 0,
         {"\\x1b]0;title\\x07```json", "下一步应该点击的元素: 输入框\\x1b[8m", "已粘贴: a\\x01b\\x1b[31mc",
          "✅ 运行结束：任务已完成，结果: 完成\\x1b[2J\\x9b"},
         ""},
        {Json::array({step("按键", "False", "hotkey", "ctrl \x1b[31m")}), 1,
         {"发生错误: 未知的按键名称: \\x1b[31m"}, "未知的按键名称: \\x1b[31m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escaped.front());
        testing::InputProbe probe;
        serve(c.script);
        auto program = start();
        program->write_input("输入\n");
        ASSERT_EQ(program->wait_for_exit(60), c.status) << program->output() << program->error_output();
        EXPECT_EQ(terminal_commands_in(program->output()), "") << program->output();
        EXPECT_EQ(terminal_commands_in(program->error_output()), "") << program->error_output();
        std::vector<std::string> lines = program->output_lines();
        for (const std::string& line : c.escaped) EXPECT_TRUE(has_line_starting(lines, line)) << line;
        EXPECT_NE(program->error_output().find(c.error_output), std::string::npos) << program->error_output();
        // The probe must report the text with its raw controls, which shows that escaping is
        // confined to what is printed. The failing case pastes nothing, so it is left out.
        if (c.status == 0) EXPECT_TRUE(probe.wait_for("pasted " + pasted));
    }
}

}  // namespace
}  // namespace tenvik
