// ctest-labels: win32 e2e net
//
// The console entry as a Windows program: a task from standard input, the
// fake model server's steps carried out on the input probe window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "settings/config.h"
#include "support/fake_chat_server.h"
#include "support/input_probe.h"
#include "support/program_run.h"
#include "support/scoped_directory.h"
#include "support/scripted_reply.h"
#include "support/tree_paths.h"

namespace tenvik {
namespace {

using testing::scripted_step;

TEST(WindowsConsoleEntry, CarriesOutAScriptedTaskOnARealWindow) {
    testing::TemporaryDirectory temporary;
    // Folders named in the user's language, as under C:\\Users\\张三.
    const std::filesystem::path folder = temporary.path() / std::filesystem::path(u8"张三 的文件");
    std::filesystem::create_directory(folder);
    testing::InputProbe probe;
    testing::FakeChatServer server(Json::array({
        scripted_step("点击窗口", "False", Json::array({500, 500})),
        scripted_step("输入文字", "False", Json::array({250, 250}), "click", "你好，世界"),
        scripted_step("加粗", "False", Json::array({0, 0}), "hotkey", "ctrl b"),
        // Joined with "+" and capitalised, as models often write chords.
        scripted_step("全选", "False", Json::array({0, 0}), "hotkey", "Ctrl+A"),
        scripted_step("拖拽", "False", Json::parse("[[100, 100], [400, 400]]"), "drag"),
        scripted_step("任务已完成", "True", Json::array({0, 0})),
    }));
    Json config = DEFAULT_CONFIG;
    config["api_config"]["api_key"] = "sk-tenvik-console-test";
    config["api_config"]["base_url"] = server.base_url();
    config["mouse_config"]["move_duration"] = 0.05;
    // Under Wine the pointer position a console program reads does not follow
    // its own SendInput moves (it stays where the previous test left the
    // pointer), which the run would take for the user's hand.
    config["safety_config"]["hands_off"] = false;
    // Windows paths as users write them, into folders that do not exist yet.
    config["screenshot_config"]["input_path"] = "imgs\\新建\\screen.png";
    config["screenshot_config"]["output_path"] = "imgs\\新建\\标注";
    // An absolute folder named in the user's language.
    const std::filesystem::path reports = folder / std::filesystem::path(u8"运行报告");
    config["report_config"]["directory"] = reports.string();
    testing::write_file(folder / "config.json", config.dump(4));
    testing::write_file(folder / "get_next_action_AI_doubao.txt", "只回答JSON。");

    testing::ProgramRun program({testing::built_program("agent/vl_model_test_doubao2.exe")},
                                folder.string());
    // A Windows line break, all of which goes.
    program.write_input("在窗口里操作\r\n");
    ASSERT_EQ(program.wait_for_exit(120), 0) << program.output() << program.error_output();

    // Thousandths of the screen, which the test run makes 1920 by 1080.
    EXPECT_TRUE(probe.wait_for("press 1 960 540"));
    EXPECT_TRUE(probe.wait_for("pasted 你好，世界"));
    EXPECT_TRUE(probe.wait_for("enter 你好，世界"));
    EXPECT_TRUE(probe.wait_for("key 0x42 4"));
    // Control and the A key, without Shift.
    EXPECT_TRUE(probe.wait_for("key 0x41 4"));
    EXPECT_TRUE(probe.wait_for("press 1 192 108"));
    EXPECT_TRUE(probe.wait_for("release 1 768 432"));
    EXPECT_FALSE(probe.wait_for("key 0x10", 0)) << "Shift was pressed";

    std::vector<std::string> texts = server.user_texts();
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_TRUE(texts[0].ends_with("\n用户任务为:在窗口里操作")) << texts[0];
    EXPECT_TRUE(program.wait_for_output("处理时间: ", 1)) << program.output();
    EXPECT_TRUE(std::filesystem::exists(folder / std::filesystem::path(u8"imgs/新建/screen.png")));
    EXPECT_TRUE(std::filesystem::exists(folder / std::filesystem::path(u8"imgs/新建/标注/screen_label1.png")));
    // The run's report lands in the configured folder, under its real name.
    EXPECT_TRUE(program.wait_for_output("运行报告: " + reports.string(), 1)) << program.output();
    EXPECT_EQ(program.output().find("运行报告写入失败"), std::string::npos) << program.output();
    ASSERT_TRUE(std::filesystem::is_directory(reports));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(reports), {}), 1);
}

// A model answering in pixels of its own resize grid, on a screenshot whose
// sides shrank by different factors (1920x1080 to 100x56, seen as 112x56),
// clicks the pixel it means.
TEST(WindowsConsoleEntry, ANonDefaultConventionClicksTheTargetPixel) {
    testing::TemporaryDirectory folder;
    std::filesystem::copy_file(
        testing::source_tree_path("resources/coordinate_convention_smart_resize_pixels.txt"),
        folder.path() / "coordinate_convention_smart_resize_pixels.txt");
    testing::InputProbe probe;
    auto four_decimals = [](double value) { return std::round(value * 10000) / 10000; };
    Json point = Json::array({four_decimals(1500.0 * 112 / 1920), four_decimals(1000.0 * 56 / 1080)});
    testing::FakeChatServer server(
        Json::array({scripted_step("点击目标", "False", point), scripted_step("完成", "True", point)}));
    Json config = DEFAULT_CONFIG;
    config["api_config"]["api_key"] = "sk-tenvik-console-test";
    config["api_config"]["base_url"] = server.base_url();
    config["api_config"]["coordinate_convention"] = Json{{"type", "smart_resize_pixels"}};
    config["screenshot_config"]["max_png"] = 100;
    config["mouse_config"]["move_duration"] = 0.05;
    testing::write_file(folder.file("config.json"), config.dump(4));
    testing::write_file(folder.file("get_next_action_AI_doubao.txt"), "只回答JSON。");

    testing::ProgramRun program({testing::built_program("agent/vl_model_test_doubao2.exe")}, folder.path().string());
    program.write_input("点击目标\r\n");
    ASSERT_EQ(program.wait_for_exit(120), 0) << program.output() << program.error_output();
    std::optional<std::pair<int, int>> pressed = probe.first_left_press();
    ASSERT_TRUE(pressed.has_value()) << ::testing::PrintToString(probe.lines());
    EXPECT_NEAR(pressed->first, 1500, 1);
    EXPECT_NEAR(pressed->second, 1000, 1);
    std::string system = server.request_bodies().at(0)["messages"][0]["content"];
    EXPECT_NE(system.find("112"), std::string::npos) << system;
}

}  // namespace
}  // namespace tenvik
