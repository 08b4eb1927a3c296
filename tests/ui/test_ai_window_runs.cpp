// ctest-labels: gui net
//
// The control window with the real worker and run loop against the fake model
// service; the desktop is a recording stand-in of a 1920 by 1080 screen, so
// that nothing is clicked for real and the fixed waits are only recorded.
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "agent/agent_core.h"
#include "settings/config.h"
#include "support/fake_chat_server.h"
#include "support/output_capture.h"
#include "support/recorded_desktop.h"
#include "support/scoped_directory.h"
#include "ui/ai_window.h"

using namespace tenvik;

namespace {

const QString STOPPED = "⏹️ 已被用户停止";
const QString FAILED = "❌ AI执行错误：";

Json click_reply() {
    Json reply{{"current_status", "点击"}, {"whether_completed", "False"}, {"element_info", "按钮"},
               {"coordinates", Json::array({500, 500})}, {"action", "click"}, {"type_information", ""}};
    return Json{{"content", reply.dump()}};
}

int count_starting(const std::vector<std::string>& lines, const std::string& prefix) {
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(prefix); }));
}

}  // namespace

class TestAIWindowRuns : public QObject {
    Q_OBJECT

    std::optional<testing::TemporaryDirectory> folder;
    std::optional<testing::WorkingDirectory> inside;
    std::unique_ptr<testing::FakeChatServer> server;
    std::optional<testing::RecordedDesktop> desktop;
    std::unique_ptr<AIWindow> window;

    // Settings (changed by `adjust`) and prompt for a model service answering
    // with this script, then a window with a typed key and task, started.
    void start_run(const Json& script, const std::function<void(Json&)>& adjust = {}) {
        server = std::make_unique<testing::FakeChatServer>(script);
        Json config = DEFAULT_CONFIG;
        config["api_config"]["base_url"] = server->base_url();
        if (adjust) adjust(config);
        testing::write_file(folder->file("config.json"), config.dump(4));
        testing::write_file(folder->file("get_next_action_AI_doubao.txt"), "只回答JSON。");
        init_settings_at_startup();
        window = std::make_unique<AIWindow>();
        window->api_key_input->setText("sk-tenvik-window-runs-test");
        window->input_text->setPlainText("点一下按钮");
        QTest::mouseClick(window->upload_btn, Qt::LeftButton);
        QVERIFY(window->is_ai_controlling);
    }

    void wait_for_end_of_run() { QTRY_VERIFY_WITH_TIMEOUT(!window->is_ai_controlling, 60000); }

private slots:
    void initTestCase() {
        folder.emplace();
        inside.emplace(folder->path());
        desktop.emplace();
    }
    void cleanupTestCase() {
        desktop.reset();
        inside.reset();
        folder.reset();
    }
    void cleanup() {
        window.reset();
        server.reset();
        should_exit = false;
        std::filesystem::remove_all(folder->path() / "imgs");
    }

    // A run in which nothing reached the model, or that failed before its
    // first step, shows the failed state, and its reason is in the log once.
    void a_run_that_did_nothing_or_failed_early_shows_the_failure() {
        struct Case {
            const char* name;
            std::function<void(Json&)> adjust;
            std::string logged;
        };
        const Case cases[] = {
            {"no image writer for the screenshot",
             [](Json& c) { c["screenshot_config"]["input_path"] = "imgs/screen.xyz"; },
             "发生错误: 本次运行没有一步得到模型回复，最后一步的原因: 屏幕截图保存失败: 截屏过程中发生错误: "},
            {"longest edge 0", [](Json& c) { c["screenshot_config"]["max_png"] = 0; },
             "发生错误: 配置文件的 screenshot_config.max_png 必须是不小于1的整数，当前为 0"},
            {"marked copies folder is a file",
             [this](Json&) { testing::write_file(folder->path() / "imgs/screen_label.png", "not a folder"); },
             "发生错误: filesystem error: "},
        };
        for (const Case& c : cases) {
            testing::CoutCapture output;
            start_run(Json::array({click_reply()}), c.adjust);
            wait_for_end_of_run();
            QVERIFY2(window->status_label->text().startsWith(FAILED), c.name);
            std::vector<std::string> lines = output.lines();
            QVERIFY2(count_starting(lines, "发生错误: ") == 1, c.name);
            QVERIFY2(count_starting(lines, c.logged) == 1, c.name);
            QVERIFY2(server->request_meta().empty(), c.name);
            cleanup();
        }
    }

    // Stop during a slow model reply: the request is abandoned, nothing is
    // clicked, and the window is idle again without waiting for the reply.
    void stop_during_a_slow_reply_ends_the_run_without_acting() {
        Json slow = click_reply();
        slow["delay"] = 60;
        testing::CoutCapture output;
        start_run(Json::array({slow}));
        QTRY_VERIFY_WITH_TIMEOUT(server->request_count() == 1, 30000);
        QTest::mouseClick(window->stop_btn, Qt::LeftButton);
        wait_for_end_of_run();
        QCOMPARE(window->status_label->text(), STOPPED);
        for (const std::string& operation : desktop->record->lines())
            QVERIFY2(operation == "screenshot()" || operation.starts_with("set_failsafe("), operation.c_str());
        QCOMPARE(count_starting(output.lines(), "检测到退出标志，停止循环..."), 1);
    }

    // (Last: its runs act on the recorded desktop the test above reads.)
    // The real run's ending reaches the status line: the step limit is not
    // success, and the server refusing the account keeps the key-or-account text.
    void the_runs_own_ending_is_what_the_status_line_says() {
        struct Case {
            const char* name;
            Json script;
            QString status;
        };
        const Case cases[] = {
            {"step limit", Json::array({click_reply()}), "⏱️ 已达到步数上限（1 步），任务未完成"},
            {"account refused", Json::array({Json{{"status", 402}, {"error", "账户欠费"}}}),
             "❌ AI执行错误，可能密钥错误或欠费"},
        };
        for (const Case& c : cases) {
            testing::CoutCapture output;
            start_run(c.script, [](Json& config) { config["execution_config"]["default_max_iterations"] = 1; });
            wait_for_end_of_run();
            QVERIFY2(window->status_label->text() == c.status, qPrintable(window->status_label->text()));
            cleanup();
        }
    }
};

QTEST_MAIN(TestAIWindowRuns)
#include "test_ai_window_runs.moc"
