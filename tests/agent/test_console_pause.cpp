// ctest-labels: e2e net x11 posix
//
// The console entry on a terminal of its own, paused because the user moved
// the pointer during a delayed reply: Enter goes on, "q" and Enter ends the
// run as an interrupt does.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/json.h"
#include "settings/config.h"
#include "support/fake_chat_server.h"
#include "support/input_probe.h"
#include "support/scoped_directory.h"
#include "support/scripted_reply.h"
#include "support/terminal_run.h"
#include "support/tree_paths.h"
#include "support/user_hands.h"
#include "support/wait_until.h"

namespace tenvik {
namespace {

using testing::scripted_step;

// Starts the built console program with a script of four replies, brings it to its pause prompt
// through run_until_paused, then lets each test type one answer into the terminal. The two tests
// differ only in that answer, and judge the outcome by the exit code, the terminal's text, the
// number of requests and the clicks on the probe window. In both, the reply that was on its way
// when the pointer moved must not be acted on.
const std::string kPausePrompt = "按回车继续运行，输入 q 并回车结束运行";

Json delayed(Json answer, double seconds) {
    answer["delay"] = seconds;
    return answer;
}

// A test's terminal is a local variable, so it is destroyed before these members, while the folder
// and the server the program uses still exist.
class ConsolePauseTest : public ::testing::Test {
protected:
    // Step 0 clicks at (960, 540); the user moves the pointer during step
    // 1's reply; then the console waits at its pause prompt.
    std::unique_ptr<testing::TerminalRun> run_until_paused() {
        // On 1920x1080, thousandths (100, 100) mean pixel (192, 108) and (900, 900) mean (1728,
        // 972), the places the tests look for.
        server_ = std::make_unique<testing::FakeChatServer>(
            Json::array({scripted_step("第一步", "False", Json::array({500, 500})),
                         delayed(scripted_step("第二步", "False", Json::array({100, 100})), 3),
                         scripted_step("第三步", "False", Json::array({900, 900})),
                         scripted_step("完成", "True", Json::array({0, 0}))}));
        Json config = DEFAULT_CONFIG;
        config["api_config"]["api_key"] = "sk-tenvik-console-pause-test";
        config["api_config"]["base_url"] = server_->base_url();
        config["mouse_config"]["move_duration"] = 0.05;
        testing::write_file(directory_.file("config.json"), config.dump(4));
        testing::write_file(directory_.file("get_next_action_AI_doubao.txt"), "只回答JSON。");
        auto terminal = std::make_unique<testing::TerminalRun>(
            std::vector<std::string>{testing::built_program("agent/vl_model_test_doubao2")}, directory_.path().string());
        EXPECT_TRUE(terminal->wait_for_output("请输入您的需求：", 30));
        terminal->type("点三下\n");
        // The second request shows that step 1 is waiting for its reply, held back 3 seconds, so
        // the move falls inside that wait.
        EXPECT_TRUE(testing::wait_until([&] { return server_->request_count() == 2; }, 60)) << terminal->output();
        testing::move_pointer_as_user(800, 600);
        EXPECT_TRUE(terminal->wait_for_output(kPausePrompt, 30)) << terminal->output();
        return terminal;
    }

    testing::InputProbe probe_;
    testing::TemporaryDirectory directory_;
    std::unique_ptr<testing::FakeChatServer> server_;
};

TEST_F(ConsolePauseTest, EnterGoesOnAndTheNextStepActs) {
    auto terminal = run_until_paused();
    EXPECT_TRUE(probe_.wait_for("press 1 960 540"));
    terminal->type("\n");

    EXPECT_EQ(terminal->wait_for_exit(60), 0) << terminal->output();
    EXPECT_NE(terminal->output().find("继续运行，重新截图"), std::string::npos);
    EXPECT_TRUE(probe_.wait_for("press 1 1728 972"));
    // Step 1's target stays unclicked, as its reply was given for a screen from before the pause.
    for (const std::string& line : probe_.lines()) EXPECT_FALSE(line.starts_with("press 1 192 108")) << line;
    // Two requests came before the pause, then one each for the third step and the completion.
    EXPECT_EQ(server_->request_count(), 4u);
}

TEST_F(ConsolePauseTest, QAndEnterEndTheRunAsAnInterrupt) {
    auto terminal = run_until_paused();
    terminal->type("q\n");

    EXPECT_EQ(terminal->wait_for_exit(60), 0) << terminal->output();
    EXPECT_NE(terminal->output().find("检测到退出标志，停止循环..."), std::string::npos) << terminal->output();
    EXPECT_NE(terminal->output().find("程序已成功退出"), std::string::npos) << terminal->output();
    // Still the two requests from before the pause, so quitting asks the model nothing more.
    EXPECT_EQ(server_->request_count(), 2u);
    for (const std::string& line : probe_.lines()) EXPECT_FALSE(line.starts_with("press 1 192 108")) << line;
}

}  // namespace
}  // namespace tenvik
