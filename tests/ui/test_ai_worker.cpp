// ctest-labels: net
#include <QCoreApplication>
#include <QStringList>
#include <QtTest>
#include <ctime>
#include <memory>
#include <optional>

#include "agent/agent_core.h"
#include "common/wall_clock.h"
#include "settings/config.h"
#include "support/fake_chat_server.h"
#include "support/local_moment.h"
#include "support/output_capture.h"
#include "support/recorded_desktop.h"
#include "support/scoped_directory.h"
#include "ui/ai_worker.h"

using namespace tenvik;

namespace {

// Seconds never show in the task text.
std::time_t local_moment(int year, int month, int day, int hour, int minute) {
    // The 42 would surface in the compared strings if the task text ever included seconds.
    return testing::local_moment(year, month, day, hour, minute, 42);
}

// One answer of the model: a click at thousandths of the screen, or the end.
Json click_at(int x, int y) {
    // Answering "False" keeps the run going, so the loop asks the server for its next scripted
    // answer. The status text matters too: when the step limit ends a run after this answer, it
    // becomes the finished text.
    Json reply{{"current_status", "点击"}, {"whether_completed", "False"}, {"element_info", "按钮"},
               {"coordinates", Json::array({x, y})}, {"action", "click"}, {"type_information", ""}};
    return Json{{"content", reply.dump()}};
}
// Answering "True" ends the run, and the status comes back as the text of the finished signal. The
// (0, 0) is only a filler: no test sees a point event for it.
Json done(const std::string& status) {
    Json reply{{"current_status", status}, {"whether_completed", "True"}, {"element_info", ""},
               {"coordinates", Json::array({0, 0})}, {"action", "click"}, {"type_information", ""}};
    return Json{{"content", reply.dump()}};
}
// Replaces the whole reply with an HTTP error instead of model content, so the run fails at the
// request itself. The error text is what the failure test looks for in the error event.
Json refused() { return Json{{"status", 401}, {"error", "鉴权失败"}}; }

// Runs one worker to its end and keeps what reached the GUI thread, in order.
QStringList run_worker(AIWorker& worker) {
    QStringList events;
    // Belongs to the calling thread, so signals emitted on the worker's thread are queued for it
    // rather than run there, and the list needs no lock. Its destruction on return also cuts the
    // connections, whose lambdas refer to the local list.
    QObject receiver;
    QObject::connect(&worker, &AIWorker::ai_coordinate, &receiver,
                     [&](double x, double y) { events << QString("point %1 %2").arg(x).arg(y); });
    QObject::connect(&worker, &AIWorker::finished, &receiver,
                     [&](const QString& result) { events << "finished: " + result; });
    QObject::connect(&worker, &AIWorker::error, &receiver, [&](const QString& error) { events << "error: " + error; });
    worker.start();
    // Waiting blocks without running an event loop, so nothing is delivered yet. A worker that is
    // still running after ten seconds aborts the whole test program, because destroying a running
    // QThread would be fatal anyway.
    if (!worker.wait(10000)) qFatal("worker did not end");
    // Delivers the queued signals in the order they were emitted; without this call the list would
    // come back empty.
    QCoreApplication::processEvents();
    return events;
}

}  // namespace

// The worker runs the real run loop against the fake model service; the
// desktop is a recording stand-in of a 1920 by 1080 screen, so that every
// point the executor reports is known and nothing waits.
class TestAIWorker : public QObject {
    Q_OBJECT

    std::optional<testing::TemporaryDirectory> folder;
    std::optional<testing::WorkingDirectory> inside;
    std::optional<testing::RecordedDesktop> desktop;
    std::unique_ptr<testing::FakeChatServer> server;

    // Settings and prompt for a model service answering with this script.
    void serve(const Json& script) {
        // Each server has its own base URL, so the settings file is written anew for each script.
        server = std::make_unique<testing::FakeChatServer>(script);
        Json config = DEFAULT_CONFIG;
        config["api_config"]["api_key"] = "sk-tenvik-worker-test";
        config["api_config"]["base_url"] = server->base_url();
        testing::write_file(folder->file("config.json"), config.dump(4));
        testing::write_file(folder->file("get_next_action_AI_doubao.txt"), "只回答JSON。");
        // Has to come after both files are written, or the run would use the settings loaded
        // before.
        init_settings_at_startup();
    }

    // The task text of each request: the user text after the history's line feed.
    QStringList sent_task_texts() const {
        QStringList texts;
        for (const Json& body : server->request_bodies()) {
            std::string text = body.at("messages").at(1).at("content").at(1).at("text").get<std::string>();
            // Cuts at the first line feed only, so line feeds inside the task survive, as the
            // "several lines" row needs. If there were none, npos + 1 wraps to 0 and the whole
            // text is kept.
            texts << QString::fromStdString(text.substr(text.find('\n') + 1));
        }
        return texts;
    }

private slots:
    void initTestCase() {
        folder.emplace();
        inside.emplace(folder->path());
        desktop.emplace();
    }

    void cleanupTestCase() {
        // Undone in reverse order of set-up, so that the working directory is left before its
        // folder goes.
        desktop.reset();
        inside.reset();
        folder.reset();
    }

    void cleanup() {
        server.reset();
        // The clock and the stop flag are global. A clock left set would freeze the time for later
        // tests, and a stop flag left true would end their runs as interrupted.
        set_clock({});
        should_exit = false;
    }

    // Qt Test pairs this with the test of the same name without "_data" and runs that once per
    // row. The rows cover zero padding (03-07 09:05), an hour past noon (21:40, not 09:40),
    // midnight as 00:00, and a task with a line feed of its own.
    void prefixes_the_local_time_once_with_leading_zeros_on_the_24_hour_clock_data() {
        QTest::addColumn<std::time_t>("moment");
        QTest::addColumn<QString>("task");
        QTest::addColumn<QString>("expected");
        QTest::newRow("morning") << local_moment(2025, 3, 7, 9, 5) << "打开记事本"
                                 << "当前时间为:2025-03-07 09:05\n用户任务为:打开记事本";
        QTest::newRow("evening") << local_moment(2024, 11, 23, 21, 40) << "搜索天气"
                                 << "当前时间为:2024-11-23 21:40\n用户任务为:搜索天气";
        QTest::newRow("midnight") << local_moment(2026, 1, 1, 0, 0) << "x" << "当前时间为:2026-01-01 00:00\n用户任务为:x";
        QTest::newRow("several lines") << local_moment(2025, 12, 31, 23, 59) << "第一行\n第二行"
                                       << "当前时间为:2025-12-31 23:59\n用户任务为:第一行\n第二行";
    }
    void prefixes_the_local_time_once_with_leading_zeros_on_the_24_hour_clock() {
        QFETCH(std::time_t, moment);
        QFETCH(QString, task);
        QFETCH(QString, expected);
        // Set before the worker exists, so it does not matter whether the time is read at
        // construction or during the run.
        set_clock([moment] { return moment; });
        serve(Json::array({done("任务已完成")}));
        AIWorker worker(task);
        QCOMPARE(run_worker(worker), QStringList{"finished: 任务已完成"});
        QCOMPARE(sent_task_texts(), QStringList{expected});
        // The prefix goes into the request only; the worker's own copy of the task stays as the
        // user typed it.
        QCOMPARE(worker.user_content, task);
    }

    void reports_points_as_reals_before_the_one_finished() {
        serve(Json::array({click_at(500, 500), click_at(5, 3), done("已点击")}));
        AIWorker worker("点击");
        // (5, 3) thousandths of 1920 by 1080 are 9.6 and 3.24 pixels.
        QCOMPARE(run_worker(worker), (QStringList{"point 960 540", "point 9.6 3.24", "finished: 已点击"}));
    }

    void a_failed_run_emits_error_only() {
        // The first step succeeds, so the test also shows that a point already reported is kept
        // and that no finished event follows the error.
        serve(Json::array({click_at(500, 500), refused()}));
        testing::CoutCapture output;  // the run loop's own lines
        AIWorker worker("任务");
        QStringList events = run_worker(worker);
        QCOMPARE(events.size(), 2);
        QCOMPARE(events[0], QString("point 960 540"));
        QVERIFY2(events[1].startsWith("error: ") && events[1].contains("鉴权失败"), qPrintable(events[1]));
        // The window keeps the key-or-account text for it.
        QVERIFY(worker.key_or_account_refused());
        QVERIFY(worker.ending().kind == RunEndKind::failed);
    }

    // How the run ended travels with its end, for the window's status line.
    void the_runs_ending_is_kept_for_the_window() {
        // One answer is enough: with a limit of one step the run must end before a second request.
        // The limit is edited in after serve(), which would otherwise overwrite it with the
        // defaults, and the settings are then loaded again.
        serve(Json::array({click_at(500, 500)}));
        Json config = Json::parse(testing::read_file(folder->file("config.json")));
        config["execution_config"]["default_max_iterations"] = 1;
        testing::write_file(folder->file("config.json"), config.dump(4));
        init_settings_at_startup();
        AIWorker worker("任务");
        QCOMPARE(run_worker(worker), (QStringList{"point 960 540", "finished: 点击"}));
        // A run cut off by the limit emits finished just like a completed one, so only the
        // ending's kind tells them apart.
        QVERIFY(worker.ending().kind == RunEndKind::step_limit);
        QCOMPARE(worker.ending().step_limit, 1LL);
        QVERIFY(!worker.key_or_account_refused());
    }

    void a_stopped_run_finishes_with_the_interrupted_text() {
        // Set before the start and without any model service: the run must end through finished,
        // not error, and report no point.
        should_exit = true;
        AIWorker worker("任务");
        QCOMPARE(run_worker(worker), QStringList{"finished: 程序已被用户中断"});
    }

    void the_text_signal_is_not_the_end_of_the_thread() {
        serve(Json::array({done("完成")}));
        AIWorker worker("任务");
        int thread_ends = 0;
        QObject receiver;
        // Naming QThread's signal explicitly matters, because the worker has a finished signal of
        // its own that carries the text. Both must arrive exactly once.
        QObject::connect(&worker, &QThread::finished, &receiver, [&] { ++thread_ends; });
        QCOMPARE(run_worker(worker), QStringList{"finished: 完成"});
        QCOMPARE(thread_ends, 1);
    }

    void a_second_worker_receives_only_its_own_points() {
        serve(Json::array({click_at(100, 100), done("完成"), click_at(200, 200), done("完成")}));
        // Both workers exist before either runs, so points sent to every living worker would be
        // noticed. They share one script: the first run uses up two answers, and the second starts
        // at the third, where 200 thousandths give (384, 216).
        AIWorker first("第一个");
        AIWorker second("第二个");
        QStringList first_events = run_worker(first);
        QStringList second_events = run_worker(second);
        QCOMPARE(first_events, (QStringList{"point 192 108", "finished: 完成"}));
        QCOMPARE(second_events, (QStringList{"point 384 216", "finished: 完成"}));
    }
};

// Creates an application object without a GUI, which is enough for queued signals and needs no
// display.
QTEST_GUILESS_MAIN(TestAIWorker)
#include "test_ai_worker.moc"
