// ctest-labels: gui net x11 e2e
//
// The control window with the real worker, run loop and X11 facility against
// the fake model service: the user's pointer move pauses the run and start
// goes on, and the stop key stops it as the stop button does. The probe
// window records what reaches the desktop.
#include <QtTest>
#include <memory>
#include <optional>

#include "agent/agent_core.h"
#include "platform/desktop_automation.h"
#include "settings/config.h"
#include "support/fake_chat_server.h"
#include "support/input_probe.h"
#include "support/scoped_directory.h"
#include "support/scripted_reply.h"
#include "support/user_hands.h"
#include "support/x11_pointer.h"
#include "ui/ai_window.h"

using namespace tenvik;
using testing::scripted_step;

namespace {

const QString RUNNING = "🤖 AI正在执行中...";
const QString STOPPING = "⏹️ 正在停止AI执行...";
const QString DONE = "✅ AI执行完成";
const QString STOPPED = "⏹️ 已被用户停止";
const QString PAUSED = "⏸️ 检测到您移动了鼠标，已暂停：点击开始继续，点击停止结束";

Json delayed(Json answer, double seconds) {
    answer["delay"] = seconds;
    return answer;
}

bool pressed_at(const testing::InputProbe& probe, const std::string& point) {
    for (const std::string& line : probe.lines()) {
        if (line == "press 1 " + point) return true;
    }
    return false;
}

}  // namespace

class TestAIWindowSafety : public QObject {
    Q_OBJECT

    std::optional<testing::TemporaryDirectory> folder;
    std::optional<testing::WorkingDirectory> inside;
    std::unique_ptr<testing::FakeChatServer> server;
    std::unique_ptr<AIWindow> window;

    void start_run(const Json& script) {
        server = std::make_unique<testing::FakeChatServer>(script);
        Json config = DEFAULT_CONFIG;
        config["api_config"]["base_url"] = server->base_url();
        config["mouse_config"]["move_duration"] = 0.05;
        testing::write_file(folder->file("config.json"), config.dump(4));
        testing::write_file(folder->file("get_next_action_AI_doubao.txt"), "只回答JSON。");
        init_settings_at_startup();
        window = std::make_unique<AIWindow>();
        window->api_key_input->setText("sk-tenvik-window-safety-test");
        window->input_text->setPlainText("点几下");
        QTest::mouseClick(window->upload_btn, Qt::LeftButton);
        QVERIFY(window->is_ai_controlling);
    }

private slots:
    void initTestCase() {
        folder.emplace();
        inside.emplace(folder->path());
    }
    void cleanupTestCase() {
        inside.reset();
        folder.reset();
    }
    void cleanup() {
        window.reset();
        server.reset();
        set_desktop_automation(nullptr);
        should_exit = false;
    }

    // Step 0 clicks at (960, 540); the user moves the pointer during step
    // 1's reply; the window pauses without the click at (192, 108), and start
    // goes on to step 2's click at (1728, 972).
    void the_users_pointer_pauses_the_run_and_start_goes_on() {
        testing::InputProbe probe;
        start_run(Json::array({scripted_step("第一步", "False", Json::array({500, 500})),
                               delayed(scripted_step("第二步", "False", Json::array({100, 100})), 3),
                               scripted_step("第三步", "False", Json::array({900, 900})),
                               scripted_step("完成", "True", Json::array({0, 0}))}));
        QTRY_VERIFY_WITH_TIMEOUT(server->request_count() == 2, 60000);
        testing::move_pointer_as_user(800, 600);

        QTRY_COMPARE_WITH_TIMEOUT(window->status_label->text(), PAUSED, 30000);
        QVERIFY(window->is_ai_paused);
        QVERIFY(window->is_ai_controlling);
        QVERIFY(window->upload_btn->isEnabled());
        QVERIFY(window->stop_btn->isEnabled());
        QVERIFY(!window->api_key_input->isVisible());
        QVERIFY(window->status_label->styleSheet().contains("#7b1fa2"));
        QCOMPARE(server->request_count(), std::size_t{2});

        QTest::mouseClick(window->upload_btn, Qt::LeftButton);
        QCOMPARE(window->status_label->text(), RUNNING);
        QVERIFY(!window->upload_btn->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!window->is_ai_controlling, 60000);
        QCOMPARE(window->status_label->text(), DONE);
        QVERIFY(probe.wait_for("press 1 1728 972"));
        QVERIFY(pressed_at(probe, "960 540"));
        QVERIFY(!pressed_at(probe, "192 108"));
    }

    // Stop in the paused state ends the run as usual.
    void stop_in_the_paused_state_ends_the_run() {
        testing::InputProbe probe;
        start_run(Json::array({scripted_step("第一步", "False", Json::array({500, 500})),
                               delayed(scripted_step("第二步", "False", Json::array({100, 100})), 3)}));
        QTRY_VERIFY_WITH_TIMEOUT(server->request_count() == 2, 60000);
        testing::move_pointer_as_user(800, 600);
        QTRY_VERIFY_WITH_TIMEOUT(window->is_ai_paused, 30000);

        QTest::mouseClick(window->stop_btn, Qt::LeftButton);
        QCOMPARE(window->status_label->text(), STOPPING);
        QVERIFY(!window->upload_btn->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!window->is_ai_controlling, 30000);
        QCOMPARE(window->status_label->text(), STOPPED);
        QCOMPARE(server->request_count(), std::size_t{2});
        QVERIFY(!pressed_at(probe, "192 108"));
    }

    // The stop key during a slow reply: the stopping state, then the end of
    // the run, as with the stop button, and nothing clicked.
    void the_stop_key_stops_the_run_as_the_stop_button_does() {
        testing::InputProbe probe;
        start_run(Json::array({delayed(scripted_step("第一步", "False", Json::array({500, 500})), 300)}));
        QTRY_VERIFY_WITH_TIMEOUT(server->request_count() == 1, 60000);
        QSignalSpy stop_key(window->ai_thread, &AIWorker::stop_key_pressed);

        testing::press_keys_as_user({"ctrl", "alt", "shift", "f12"});
        QTRY_VERIFY_WITH_TIMEOUT(!window->is_ai_controlling, 30000);
        QCOMPARE(stop_key.count(), 1);
        QCOMPARE(window->status_label->text(), STOPPED);
        probe.wait_for("press ", 1);
        for (const std::string& line : probe.lines()) QVERIFY2(!line.starts_with("press "), line.c_str());
    }
};

QTEST_MAIN(TestAIWindowSafety)
#include "test_ai_window_safety.moc"
