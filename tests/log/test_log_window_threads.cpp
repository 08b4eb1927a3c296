// ctest-labels: gui
#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "common/log_print.h"
#include "log/log_window.h"
#include "log_view_probe.h"

using tenvik::LogSignalHandler;
using tenvik::LogWindow;
using tenvik::testing::original_streams;
using tenvik::testing::view_lines;

namespace {

// The numbers of the lines "<name> <number>" in order of appearance.
QList<int> numbers_of(const QStringList& lines, const QString& name) {
    QList<int> numbers;
    const QString prefix = name + QLatin1Char(' ');
    for (const QString& line : lines)
        if (line.startsWith(prefix)) numbers.append(line.mid(prefix.size()).toInt());
    return numbers;
}

bool consecutive(const QList<int>& numbers) {
    for (int index = 1; index < numbers.size(); ++index)
        if (numbers[index] != numbers[index - 1] + 1) return false;
    return true;
}

// Longest time the GUI thread went without serving a short timer.
class StallMeter {
public:
    StallMeter() {
        clock_.start();
        QObject::connect(&ticker_, &QTimer::timeout, [this] {
            longest_ms_ = std::max(longest_ms_, clock_.restart());
        });
        ticker_.start(5);
    }
    qint64 longest_ms() const { return longest_ms_; }

private:
    QTimer ticker_;
    QElapsedTimer clock_;
    qint64 longest_ms_ = 0;
};

}  // namespace

class LogWindowThreadTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { original_streams(); }
    void worker_lines_arrive_in_order_at_the_end_while_text_is_selected();
    void closing_while_threads_print_data();
    void closing_while_threads_print();
};

void LogWindowThreadTest::worker_lines_arrive_in_order_at_the_end_while_text_is_selected() {
    constexpr int LINE_TOTAL = 100000;
    LogWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTextEdit* view = window.log_text();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    view->selectAll();

    // Connected after the window, so for each line it runs right after append_log.
    std::atomic<int> next_number = 0;
    int most_paragraphs = 0;
    QString failure;
    QObject checker;
    QObject::connect(&window.signal_handler(), &LogSignalHandler::log_signal, &checker, [&](const QString& text) {
        if (!failure.isEmpty()) return;
        const QString expected = QStringLiteral("line %1").arg(next_number);
        const QTextBlock newest = view->document()->lastBlock().previous();
        if (text != expected + "\n" || newest.text() != expected)
            failure = QStringLiteral("expected %1, got %2 shown as %3").arg(expected, text.trimmed(), newest.text());
        else if (next_number > 0 && newest.previous().text() != QStringLiteral("line %1").arg(next_number.load() - 1))
            failure = QStringLiteral("the selected line before %1 became %2").arg(expected, newest.previous().text());
        // The user selects the newest line before the next one comes in.
        QTextCursor selection(newest);
        selection.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        view->setTextCursor(selection);
        most_paragraphs = std::max(most_paragraphs, view->document()->blockCount());
        ++next_number;
    });

    StallMeter stall;
    // Each queued line is an event of its own and the GUI thread serves all
    // queued ones in one go, so the worker keeps within a short lead of what
    // has been shown, like a producer the console can follow.
    std::thread worker([&next_number] {
        for (int number = 0; number < LINE_TOTAL; ++number) {
            while (number - next_number > 250) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            tenvik::log_print("line", number);
        }
    });
    QTRY_VERIFY_WITH_TIMEOUT(next_number == LINE_TOTAL || !failure.isEmpty(), 120000);
    worker.join();
    qInfo("longest GUI stall while %d lines arrived: %lld ms", LINE_TOTAL, stall.longest_ms());

    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(view_lines(window).last(), QStringLiteral("line %1").arg(LINE_TOTAL - 1));
    // Bounded by trimming: the counted lines plus the empty paragraph after the last line feed.
    QVERIFY2(most_paragraphs <= window.max_log_lines() + 2, qPrintable(QString::number(most_paragraphs)));
    QVERIFY(window.log_count() <= window.max_log_lines());
    // A hang, not slowness, is what this bound catches.
    QVERIFY2(stall.longest_ms() < 5000, qPrintable(QString::number(stall.longest_ms())));
}

void LogWindowThreadTest::closing_while_threads_print_data() {
    QTest::addColumn<bool>("destroy");
    QTest::newRow("closed") << false;
    QTest::newRow("destroyed") << true;
}

void LogWindowThreadTest::closing_while_threads_print() {
    QFETCH(bool, destroy);
    constexpr int LINES_AFTER_GIVE_BACK = 200;
    tenvik::testing::OriginalStreams& original = original_streams();
    original.clear();

    auto window = std::make_unique<LogWindow>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    std::atomic<int> out_seen = 0;
    std::atomic<int> err_seen = 0;
    QObject::connect(&window->signal_handler(), &LogSignalHandler::log_signal, window.get(), [&](const QString& text) {
        (text.startsWith("out ") ? out_seen : err_seen) += 1;
    });

    std::atomic<bool> given_back = false;
    // Each line reaches its stream in one piece, so it lands whole on one side.
    auto printer = [&](auto print_line) {
        int after = 0;
        for (int number = 0; after < LINES_AFTER_GIVE_BACK; ++number) {
            if (given_back) ++after;
            print_line(number);
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    };
    std::thread out_printer(printer, [](int number) { tenvik::log_print("out", number); });
    std::thread err_printer(printer, [](int number) {
        const std::string line = "err " + std::to_string(number) + "\n";
        std::cerr.write(line.data(), static_cast<std::streamsize>(line.size()));
    });
    QTRY_VERIFY_WITH_TIMEOUT(out_seen >= 100 && err_seen >= 100, 30000);

    if (destroy)
        window.reset();
    else
        QVERIFY(window->close());
    given_back = true;
    out_printer.join();
    err_printer.join();
    // Lines queued before the give-back reach the closed window; a destroyed one drops them.
    QCoreApplication::sendPostedEvents();

    const QStringList out_original = QString::fromStdString(original.out.str()).split('\n', Qt::SkipEmptyParts);
    const QStringList err_original = QString::fromStdString(original.err.str()).split('\n', Qt::SkipEmptyParts);
    for (const auto& [name, lines] : {std::pair{QStringLiteral("out"), out_original},
                                      std::pair{QStringLiteral("err"), err_original}}) {
        const QList<int> after = numbers_of(lines, name);
        QVERIFY2(after.size() >= LINES_AFTER_GIVE_BACK && consecutive(after), qPrintable(name));
        QVERIFY2(after.first() >= 100, qPrintable(name));
        if (!destroy) {
            const QList<int> shown = numbers_of(view_lines(*window), name);
            QVERIFY2(consecutive(shown), qPrintable(name));
            QCOMPARE(shown.last() + 1, after.first());
        }
    }
}

QTEST_MAIN(LogWindowThreadTest)
#include "test_log_window_threads.moc"
