// ctest-labels: unit
#include <QCoreApplication>
#include <QStringList>
#include <QtTest>
#include <ctime>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "agent/action_executor.h"
#include "agent/agent_core.h"
#include "common/wall_clock.h"
#include "platform/desktop_automation.h"
#include "settings/config.h"
#include "support/recording_automation.h"
#include "support/recording_sleeper.h"
#include "support/scoped_directory.h"
#include "ui/ai_worker.h"
#include "ui/task_runner.h"

using namespace tenvik;

namespace {

std::time_t local_moment(int year, int month, int day, int hour, int minute) {
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = 42;
    parts.tm_isdst = -1;
    return std::mktime(&parts);
}

// The points a scripted run reports through the executor, as a real step would.
void click_at(double x, double y) { move_mouse_to_coordinates(Json::array({x, y}), "click", ""); }

// Runs one worker to its end and keeps what reached the GUI thread, in order.
QStringList run_worker(AIWorker& worker) {
    QStringList events;
    QObject receiver;
    QObject::connect(&worker, &AIWorker::ai_coordinate, &receiver,
                     [&](double x, double y) { events << QString("point %1 %2").arg(x).arg(y); });
    QObject::connect(&worker, &AIWorker::finished, &receiver,
                     [&](const QString& result) { events << "finished: " + result; });
    QObject::connect(&worker, &AIWorker::error, &receiver, [&](const QString& error) { events << "error: " + error; });
    worker.start();
    if (!worker.wait(10000)) qFatal("worker did not end");
    QCoreApplication::processEvents();
    return events;
}

}  // namespace

class TestAIWorker : public QObject {
    Q_OBJECT

    std::optional<testing::TemporaryDirectory> folder;
    std::optional<testing::WorkingDirectory> inside;
    std::mutex seen_mutex;
    std::vector<std::string> seen_task_texts;

    void record_task_text(const std::string& text) {
        std::lock_guard lock(seen_mutex);
        seen_task_texts.push_back(text);
    }

private slots:
    void initTestCase() {
        // No settings file and no screenshot: built-in sections, points passed on as given.
        folder.emplace();
        inside.emplace(folder->path());
        reload_config();
        // The executor's pointer work is only recorded: these tests watch what it reports.
        auto record = std::make_shared<testing::OperationRecord>();
        set_desktop_automation(std::make_shared<testing::RecordingAutomation>(record));
        set_sleeper(std::make_shared<testing::RecordingSleeper>(record));
    }

    void cleanupTestCase() {
        inside.reset();
        folder.reset();
    }

    void cleanup() {
        set_task_runner({});
        set_clock({});
        seen_task_texts.clear();
        should_exit = false;
    }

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
        set_clock([moment] { return moment; });
        set_task_runner([this](const std::string& text) {
            record_task_text(text);
            return std::string("任务已完成");
        });
        AIWorker worker(task);
        QCOMPARE(run_worker(worker), QStringList{"finished: 任务已完成"});
        QCOMPARE(seen_task_texts.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(seen_task_texts[0]), expected);
        QCOMPARE(worker.user_content, task);
    }

    void reports_points_as_reals_before_the_one_finished() {
        set_task_runner([](const std::string&) {
            click_at(960.0, 540.0);
            click_at(12.5, 7.25);
            return std::string("已点击");
        });
        AIWorker worker("点击");
        QCOMPARE(run_worker(worker), (QStringList{"point 960 540", "point 12.5 7.25", "finished: 已点击"}));
    }

    void a_failed_run_emits_error_only() {
        set_task_runner([](const std::string&) -> std::string {
            click_at(100, 200);
            throw std::runtime_error("Error code: 401 - 鉴权失败");
        });
        AIWorker worker("任务");
        QCOMPARE(run_worker(worker), (QStringList{"point 100 200", "error: Error code: 401 - 鉴权失败"}));
    }

    void a_stopped_run_finishes_with_the_interrupted_text() {
        should_exit = true;
        AIWorker worker("任务");
        QCOMPARE(run_worker(worker), QStringList{"finished: 程序已被用户中断"});
    }

    void the_text_signal_is_not_the_end_of_the_thread() {
        set_task_runner([](const std::string&) { return std::string("完成"); });
        AIWorker worker("任务");
        int thread_ends = 0;
        QObject receiver;
        QObject::connect(&worker, &QThread::finished, &receiver, [&] { ++thread_ends; });
        QCOMPARE(run_worker(worker), QStringList{"finished: 完成"});
        QCOMPARE(thread_ends, 1);
    }

    void a_second_worker_receives_only_its_own_points() {
        set_task_runner([](const std::string& text) {
            bool second = text.ends_with("第二个");
            click_at(second ? 2 : 1, second ? 20 : 10);
            return std::string("完成");
        });
        AIWorker first("第一个");
        AIWorker second("第二个");
        QStringList first_events = run_worker(first);
        QStringList second_events = run_worker(second);
        QCOMPARE(first_events, (QStringList{"point 1 10", "finished: 完成"}));
        QCOMPARE(second_events, (QStringList{"point 2 20", "finished: 完成"}));
    }
};

QTEST_GUILESS_MAIN(TestAIWorker)
#include "test_ai_worker.moc"
