// ctest-labels: e2e net x11
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/json.h"
#include "settings/config.h"
#include "support/child_process.h"
#include "support/fake_chat_server.h"
#include "support/input_probe.h"
#include "support/program_run.h"
#include "support/scoped_directory.h"
#include "support/tree_paths.h"

namespace tenvik {
namespace {

namespace fs = std::filesystem;

// Both strings travel through the scripted replies, this one as the element and kClosing as the
// text to type.
const std::string kScript = "<script>alert('注入')</script>";
const std::string kClosing = "</section><h1>注入</h1>";

// One scripted answer of the model. The reply object is dumped to a string inside "content", so
// the program has to parse it as JSON text, and "completed" is the word "True" or "False", not a
// boolean.
Json step(const std::string& status, const std::string& completed, const Json& coordinates,
          const std::string& action = "click", const std::string& type_information = "",
          const std::string& element = "目标") {
    Json reply{{"current_status", status},   {"whether_completed", completed}, {"element_info", element},
               {"coordinates", coordinates}, {"action", action},               {"type_information", type_information}};
    return Json{{"content", reply.dump()}};
}

// Counts occurrences, moving on by one character after each hit, so overlapping ones count too:
// "aa" is found twice in "aaa".
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
}

// Debian's headless Chromium with a fresh profile and home, kept off the network.
class Browser {
public:
    // What the browser made of the page after loading it.
    std::string dump_dom(const fs::path& page) { return run({"--dump-dom", "file://" + page.string()}); }

    // The picture covers just the window, not the whole length of the page, hence the tall window
    // size. Callers must check that the file exists.
    void screenshot(const fs::path& page, const fs::path& picture) {
        run({"--screenshot=" + picture.string(), "--window-size=1280,3700", "--hide-scrollbars",
             "file://" + page.string()});
    }

private:
    std::string run(const std::vector<std::string>& arguments) {
        // The "sh" after the script becomes $0 and the home folder $1. After the shift, "$@" hands
        // the remaining arguments on unsplit. With exec the exit code is that of timeout, 124 if
        // Chromium takes longer than 120 seconds. Its messages go to a file, which keeps them out
        // of the returned DOM and lets a failure print them.
        std::vector<std::string> argv{"/bin/sh", "-c",
                                      "home=$1; shift; HOME=$home exec timeout 120 chromium --headless --no-sandbox "
                                      "--disable-gpu --disable-quic --no-first-run --disable-background-networking "
                                      "--disable-component-update --disable-sync --user-data-dir=$home/profile "
                                      "\"$@\" 2>>$home/stderr",
                                      "sh", home_.path().string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        testing::CommandResult result = testing::run_command(argv);
        // EXPECT rather than ASSERT, since a function that returns a value cannot use ASSERT.
        EXPECT_EQ(result.exit_code, 0) << testing::read_file(home_.path() / "stderr");
        return result.output;
    }

    testing::TemporaryDirectory home_;
};

// A test calls serve() first, then start_console_entry(): the configuration has to lie in the work
// folder before the program starts there.
class ReportInBrowser : public ::testing::Test {
protected:
    void serve(const Json& script) {
        // The server comes first because its base URL goes into the configuration.
        server_ = std::make_unique<testing::FakeChatServer>(script);
        Json config = DEFAULT_CONFIG;
        config["api_config"]["api_key"] = kApiKey;
        config["api_config"]["base_url"] = server_->base_url();
        // A short move duration keeps the mouse movements from slowing the run.
        config["mouse_config"]["move_duration"] = 0.05;
        testing::write_file(work_.file("config.json"), config.dump(4));
        testing::write_file(work_.file("get_next_action_AI_doubao.txt"), "只回答JSON。");
    }

    std::unique_ptr<testing::ProgramRun> start_console_entry(const std::string& task) {
        auto program = std::make_unique<testing::ProgramRun>(
            std::vector<std::string>{testing::built_program("agent/vl_model_test_doubao2")}, work_.path().string());
        // The task is the line the program reads from its input, so the newline is needed to
        // complete it.
        program->write_input(task + "\n");
        return program;
    }

    // The page of the run, once it shows the given step.
    fs::path wait_for_page_with_step(int index, double timeout_seconds) {
        // Polls until the deadline and then returns an empty path, which the caller has to check.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_seconds);
        // The closing quote belongs to the search: without it, step 1 would also be found in
        // "step-10".
        std::string wanted = "id=\"step-" + std::to_string(index) + "\"";
        while (std::chrono::steady_clock::now() < deadline) {
            // The folder may not exist yet while the program is starting, and directory_iterator
            // would throw on it.
            if (fs::is_directory(work_.path() / "runs")) {
                for (const auto& folder : fs::directory_iterator(work_.path() / "runs")) {
                    fs::path page = folder.path() / "report.html";
                    if (fs::exists(page) && testing::read_file(page).find(wanted) != std::string::npos) return page;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }

    // Goes into the configuration, and the finished page is searched for it afterwards.
    const std::string kApiKey = "sk-tenvik-report-e2e";
    testing::TemporaryDirectory work_;
    std::unique_ptr<testing::FakeChatServer> server_;
    Browser browser_;
};

// Click, paste, chord, a reply without text, drag, done; the texts from the
// model try to break out of the page.
TEST_F(ReportInBrowser, AScriptedRunOfTheConsoleEntryShowsEveryStep) {
    testing::InputProbe probe;
    // Six replies make steps 0 to 5. The empty fourth one, step 3, must not end the run and gets
    // its own section and picture like the others. The last says "True", which lets the program
    // finish by itself.
    serve(Json::array({step("点击窗口", "False", Json::array({500, 500}), "click", "", kScript),
                       step("输入文字", "False", Json::array({250, 250}), "click", kClosing),
                       step("加粗", "False", Json::array({0, 0}), "hotkey", "ctrl b"), Json{{"content", ""}},
                       step("拖拽", "False", Json::parse("[[100, 100], [400, 400]]"), "drag"),
                       step("任务已完成", "True", Json::array({0, 0}))}));
    auto program = start_console_entry("在窗口里操作");
    ASSERT_EQ(program->wait_for_exit(120), 0) << program->output() << program->error_output();

    std::vector<std::string> lines = program->output_lines();
    auto named = std::find_if(lines.begin(), lines.end(),
                              [](const std::string& line) { return line.starts_with("运行报告: "); });
    ASSERT_NE(named, lines.end()) << program->output();
    // The prefix is measured in bytes, as substr counts them, so its Chinese characters are cut
    // off whole.
    fs::path page = named->substr(std::string("运行报告: ").size());
    ASSERT_TRUE(fs::exists(page)) << page;
    // Searched in the file as written, before the browser has parsed anything.
    EXPECT_EQ(testing::read_file(page).find(kApiKey), std::string::npos);

    // The DOM is what the browser built from the page: a tag that got through would be an element
    // here, while escaped text is written out again with &lt; and &gt;.
    std::string dom = browser_.dump_dom(page);
    for (int index = 0; index < 6; ++index) {
        EXPECT_EQ(count(dom, "<section class=\"step\" id=\"step-" + std::to_string(index) + "\">"), 1u) << index;
        EXPECT_TRUE(fs::exists(page.parent_path() / ("step_" + std::to_string(index) + ".png"))) << index;
    }
    // The totals catch what the loop cannot: a section or image beyond those of the six steps.
    EXPECT_EQ(count(dom, "<section"), 6u);
    EXPECT_EQ(count(dom, "<img"), 6u);
    EXPECT_EQ(count(dom, "<script"), 0u);
    EXPECT_EQ(count(dom, "<h1>"), 1u);  // the page's own title only
    // The search stops before the quote because the browser writes a quote in text out plainly,
    // even where the page had &#39;.
    EXPECT_NE(dom.find("&lt;script&gt;alert("), std::string::npos);
    EXPECT_NE(dom.find("&lt;/section&gt;&lt;h1&gt;注入&lt;/h1&gt;"), std::string::npos);
    EXPECT_NE(dom.find("执行热键操作: ctrl+b"), std::string::npos);
    EXPECT_NE(dom.find("（回复为空文本）"), std::string::npos);
    EXPECT_NE(dom.find("<h2>任务已完成</h2>"), std::string::npos);
    EXPECT_NE(dom.find("任务已完成"), std::string::npos);

    fs::path picture = testing::build_tree_path("screenshots/run_report.png");
    fs::create_directories(picture.parent_path());
    // A picture left by an earlier run would otherwise pass the check below. Removing a file that
    // is not there is no error.
    fs::remove(picture);
    browser_.screenshot(page, picture);
    ASSERT_TRUE(fs::exists(picture));
    // The eight bytes are the PNG signature, so an empty file or one of another kind fails.
    EXPECT_EQ(testing::read_file(picture).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST_F(ReportInBrowser, AKilledRunLeavesAPageUpToItsLastStep) {
    // The second reply is held back, which keeps the program waiting in its query while the test
    // finds the page and kills it.
    Json stalls = step("不会到达", "True", Json::array({0, 0}));
    stalls["delay"] = 60;
    serve(Json::array({step("点击", "False", Json::array({500, 500})), stalls}));
    auto program = start_console_entry("任务");

    // The first step is on the page once the second has begun: its query now waits.
    fs::path page = wait_for_page_with_step(0, 60);
    ASSERT_FALSE(page.empty()) << program->output();
    // SIGKILL cannot be caught, so the program has no chance to finish the page: all that is
    // checked below was written before this point.
    program->send_signal(SIGKILL);
    EXPECT_EQ(program->wait_for_exit(10), -1);

    // The page on disk is complete HTML even in the middle of a run, not cut off after the last
    // step.
    EXPECT_TRUE(testing::read_file(page).ends_with("</html>\n"));
    std::string dom = browser_.dump_dom(page);
    // The step whose reply never came has no section.
    EXPECT_EQ(count(dom, "<section"), 1u);
    EXPECT_NE(dom.find("<section class=\"step\" id=\"step-0\">"), std::string::npos);
    EXPECT_NE(dom.find("已点击"), std::string::npos);
    // This heading was already there while the run was going on. A finished run shows its final
    // status instead, as the test above expects.
    EXPECT_NE(dom.find("<h2>运行未结束</h2>"), std::string::npos);
    EXPECT_TRUE(fs::exists(page.parent_path() / "step_0.png"));
}

}  // namespace
}  // namespace tenvik
