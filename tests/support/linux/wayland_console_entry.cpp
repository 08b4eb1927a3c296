/*
 * Runs the built console program against a fake chat server and checks what reached the input
 * window. The scripts hold the replies the server is to give, with positions in thousandths of a
 * 1920 x 1080 screen, and the matching expect functions look for the same points in pixels, so a
 * script and its check must change together. A further check decodes the first screenshot sent and
 * compares its pixels with the window's picture.
 */
#include "support/wayland_console_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>
#include <utility>

#include "support/scripted_reply.h"
#include "support/sent_image.h"
#include "support/tree_paths.h"

namespace tenvik::testing {

// The pixel (960, 540) becomes [500, 500]. Fractions are kept, as in 1235 / 1920 * 1000 =
// 643.229..., because rounding to whole thousandths could shift a click by a pixel.
Json at(double x, double y) { return Json::array({x / 1920 * 1000, y / 1080 * 1000}); }

// Builds a line as the probe reports it, for example "press 1 1235 677".
std::string input_line(const std::string& kind, int button, int x, int y) {
    return kind + " " + std::to_string(button) + " " + std::to_string(x) + " " + std::to_string(y);
}

long count_lines(const std::vector<std::string>& lines, const std::string& wanted) {
    return std::count(lines.begin(), lines.end(), wanted);
}

long count_starting(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); });
}

std::unique_ptr<ProgramRun> start_console_entry(const TemporaryDirectory& work, const FakeChatServer& server,
                                                const Json& defaults, const std::function<void(Json&)>& adjust) {
    // A copy, so the caller's defaults stay as they are and can serve several runs.
    Json config = defaults;
    config["api_config"]["api_key"] = "sk-tenvik-wayland-test";
    config["api_config"]["base_url"] = server.base_url();
    config["mouse_config"]["move_duration"] = 0.05;
    config["screenshot_config"]["max_png"] = 4000;
    // Runs last, so a test can override the values set above; an empty function is allowed.
    if (adjust) adjust(config);
    write_file(work.file("config.json"), config.dump(4));
    write_file(work.file("get_next_action_AI_doubao.txt"), "只回答JSON。");
    auto program = std::make_unique<ProgramRun>(std::vector<std::string>{built_program("agent/vl_model_test_doubao2")},
                                                work.path().string());
    // The task is typed into the program's standard input; the newline completes the line.
    program->write_input("在窗口里操作\n");
    return program;
}

namespace {

const std::string kTyped = "你好，世界！😀";

}  // namespace

Json every_action_script() {
    return Json::array({
        scripted_step("点击", "False", at(1235, 677)),
        scripted_step("输入文字", "False", at(480, 270), "click", kTyped),
        scripted_step("加粗", "False", Json::array({0, 0}), "hotkey", "ctrl b"),
        // Joined with "+", and a capital that names its key: no Shift comes with it.
        scripted_step("斜体", "False", Json::array({0, 0}), "hotkey", "Ctrl+I"),
        scripted_step("向下滚动", "False", at(960, 540), "scroll_down"),
        scripted_step("拖拽", "False", Json::array({at(192, 108), at(768, 432)}), "drag"),
        scripted_step("长按", "False", at(1344, 756), "long_press"),
        scripted_step("右键", "False", at(576, 324), "right_click"),
        scripted_step("双击", "False", at(1152, 216), "double_click"),
        scripted_step("任务已完成", "True", Json::array({0, 0})),
    });
}

void expect_every_action_arrived(InputProbe& probe) {
    // The double click is the last input in the script, so once it has arrived the earlier actions
    // should have left their lines too.
    EXPECT_TRUE(probe.wait_for(input_line("double", 1, 1152, 216), 10)) << ::testing::PrintToString(probe.lines());
    probe.wait_for_lines(probe.lines().size() + 1, 1);  // the double click's release
    const std::vector<std::string>& seen = probe.lines();
    for (const std::string& wanted : std::vector<std::string>{
             input_line("press", 1, 1235, 677), input_line("press", 1, 480, 270), "pasted " + kTyped, "enter " + kTyped,
             "key b 4", "key i 4", input_line("press", 1, 192, 108), input_line("release", 1, 768, 432),
             input_line("press", 1, 1344, 756), input_line("release", 1, 1344, 756), input_line("press", 3, 576, 324)}) {
        EXPECT_EQ(count_lines(seen, wanted), 1) << wanted << " in " << ::testing::PrintToString(seen);
    }
    // The script's single scroll_down step must come out as four notches, none of them the wrong
    // way.
    EXPECT_EQ(count_lines(seen, "wheel down"), 4);
    EXPECT_EQ(count_lines(seen, "wheel up"), 0);
}

Json two_clicks_script() {
    return Json::array({
        scripted_step("点击", "False", at(1235, 677)),
        scripted_step("点击", "False", at(7, 1001)),
        scripted_step("任务已完成", "True", Json::array({0, 0})),
    });
}

void expect_two_clicks_landed(InputProbe& probe) {
    // Waits for the second click, so the first must be in the list by then; it has to be there
    // exactly once.
    EXPECT_TRUE(probe.wait_for(input_line("press", 1, 7, 1001))) << ::testing::PrintToString(probe.lines());
    EXPECT_EQ(count_lines(probe.lines(), input_line("press", 1, 1235, 677)), 1) << ::testing::PrintToString(probe.lines());
}

void expect_window_in_first_screenshot(const FakeChatServer& server, double scale) {
    // Fatal checks, since front() on an empty list and at() outside the image would be undefined
    // behaviour.
    ASSERT_GE(server.request_bodies().size(), 1u);
    cv::Mat sent = sent_image(server.request_bodies().front());
    ASSERT_EQ(sent.cols, 1920);
    ASSERT_EQ(sent.rows, 1080);
    for (auto [x, y] : {std::pair{0, 0}, {100, 50}, {511, 257}, {257, 511}, {600, 300}}) {
        // The first physical pixel wholly inside the logical one.
        cv::Vec3b bgr = sent.at<cv::Vec3b>(static_cast<int>(std::ceil(y * scale)), static_cast<int>(std::ceil(x * scale)));
        // In OpenCV's blue, green, red order: blue holds the high bits of x and y, green the low
        // byte of y, red the low byte of x. (511, 257) gives (17, 1, 255) and (257, 511) gives
        // (17, 255, 1), so swapped axes show up.
        EXPECT_EQ(cv::Vec3b(((x >> 8) << 4) | (y >> 8), y & 255, x & 255), bgr) << "logical " << x << "," << y;
    }
}

}  // namespace tenvik::testing
