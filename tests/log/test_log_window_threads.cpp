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
    void a_worker_backlog_shows_as_if_printed_line_by_line();
    void a_gui_thread_waiting_for_the_worker_does_not_hold_it_up();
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

    // Connected after the window, so for each delivery it runs right after append_log.
    std::atomic<int> printed = 0;
    int next_number = 0;
    int most_paragraphs = 0;
    int longest_lead = 0;
    QString failure;
    QObject checker;
    QObject::connect(&window.signal_handler(), &LogSignalHandler::log_signal, &checker, [&](const QString& text) {
        if (!failure.isEmpty()) return;
        const QStringList delivered = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (!text.endsWith(QLatin1Char('\n')) || delivered.size() > window.max_log_lines() + 1) {
            failure = QStringLiteral("a delivery of %1 lines: %2").arg(delivered.size()).arg(text.left(40));
            return;
        }
        // The lines are short, so the view holds exactly the counted lines.
        const int still_shown = std::min(static_cast<int>(delivered.size()), window.log_count());
        QTextBlock shown = view->document()->lastBlock().previous();
        for (int index = delivered.size() - 1; index >= 0; --index) {
            const QString expected = QStringLiteral("line %1").arg(next_number + index);
            if (delivered[index] != expected || (index >= delivered.size() - still_shown && shown.text() != expected))
                failure = QStringLiteral("expected %1, got %2 shown as %3").arg(expected, delivered[index], shown.text());
            if (index >= delivered.size() - still_shown) shown = shown.previous();
        }
        if (next_number > 0 && still_shown == delivered.size() &&
            shown.text() != QStringLiteral("line %1").arg(next_number - 1))
            failure = QStringLiteral("the selected line before line %1 became %2").arg(next_number).arg(shown.text());
        next_number += delivered.size();
        // The user selects the newest line before the next ones come in.
        QTextCursor selection(view->document()->lastBlock().previous());
        selection.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        view->setTextCursor(selection);
        most_paragraphs = std::max(most_paragraphs, view->document()->blockCount());
        longest_lead = std::max(longest_lead, printed - next_number);
    });

    StallMeter stall;
    // As fast as it can: the console has to hold the worker back.
    std::thread worker([&printed] {
        for (int number = 0; number < LINE_TOTAL; ++number) {
            tenvik::log_print("line", number);
            ++printed;
        }
    });
    QTRY_VERIFY_WITH_TIMEOUT(next_number == LINE_TOTAL || !failure.isEmpty(), 120000);
    worker.join();
    qInfo("longest GUI stall while %d lines arrived: %lld ms; the worker led by at most %d lines", LINE_TOTAL,
          stall.longest_ms(), longest_lead);

    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(view_lines(window).last(), QStringLiteral("line %1").arg(LINE_TOTAL - 1));
    // Bounded by trimming: the counted lines plus the empty paragraph after the last line feed.
    QVERIFY2(most_paragraphs <= window.max_log_lines() + 2, qPrintable(QString::number(most_paragraphs)));
    QVERIFY(window.log_count() <= window.max_log_lines());
    // Nothing trimmed is kept for undoing it.
    QCOMPARE(view->document()->availableUndoSteps(), 0);
    // Bounded while waiting too (twice the limit leaves room for a writer that
    // gave up waiting on a very slow machine).
    QVERIFY2(longest_lead <= 2 * static_cast<int>(LogSignalHandler::PENDING_LIMIT),
             qPrintable(QString::number(longest_lead)));
    // A hang, not slowness, is what this bound catches.
    QVERIFY2(stall.longest_ms() < 5000, qPrintable(QString::number(stall.longest_ms())));
}

// The same output printed on the GUI thread, where each line is appended at
// once, and on a worker while the GUI thread is busy, so that it piles up and
// is taken over in batches: view and count must come out the same, trimming
// included, with lines that wrap and a flushed part of a line among them.
void LogWindowThreadTest::a_worker_backlog_shows_as_if_printed_line_by_line() {
    constexpr int LINE_TOTAL = 2600;
    static_assert(LINE_TOTAL < static_cast<int>(LogSignalHandler::PENDING_LIMIT), "the worker must not be held back");
    const auto print_all = [] {
        for (int number = 0; number < LINE_TOTAL; ++number) {
            if (number % 97 == 0) std::cout << std::string(300 + number % 5 * 40, 'w') << ' ' << number << '\n';
            if (number == 2500) std::cout << "flushed " << std::flush;
            tenvik::log_print("line", number);
        }
    };
    LogWindow line_by_line;
    line_by_line.show();
    QVERIFY(QTest::qWaitForWindowExposed(&line_by_line));
    print_all();

    LogWindow batched;
    batched.show();
    QVERIFY(QTest::qWaitForWindowExposed(&batched));
    std::thread worker(print_all);
    worker.join();
    QCOMPARE(batched.log_count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(batched.log_text()->toPlainText(), line_by_line.log_text()->toPlainText(), 30000);
    QCOMPARE(batched.log_count(), line_by_line.log_count());
    QVERIFY(view_lines(batched).contains(QStringLiteral("flushed line 2500")));
}

// Writers far ahead of the view are held back until the GUI thread catches
// up, but not for good when the GUI thread itself waits for the writer.
void LogWindowThreadTest::a_gui_thread_waiting_for_the_worker_does_not_hold_it_up() {
    constexpr int LINE_TOTAL = 3 * static_cast<int>(LogSignalHandler::PENDING_LIMIT);
    LogWindow window;
    QElapsedTimer clock;
    clock.start();
    std::thread worker([] {
        for (int number = 0; number < LINE_TOTAL; ++number) tenvik::log_print("line", number);
    });
    worker.join();
    // A hang (a wait per held-back line) is what this bound catches.
    QVERIFY2(clock.elapsed() < 60000, qPrintable(QString::number(clock.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(view_lines(window).last(), QStringLiteral("line %1").arg(LINE_TOTAL - 1), 30000);
    const QStringList lines = view_lines(window);
    QVERIFY(consecutive(numbers_of(lines, QStringLiteral("line"))));
    QVERIFY(window.log_count() <= window.max_log_lines());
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
    // Everything the window was given, in order: its view keeps only the
    // newest lines, which may all come from one of the streams.
    QStringList delivered;
    const auto seen = [&](const QString& name) { return numbers_of(delivered, name); };
    QObject::connect(&window->signal_handler(), &LogSignalHandler::log_signal, window.get(), [&](const QString& text) {
        delivered += text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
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
    QTRY_VERIFY_WITH_TIMEOUT(seen("out").size() >= 100 && seen("err").size() >= 100, 30000);

    if (destroy)
        window.reset();
    else
        QVERIFY(window->close());
    given_back = true;
    out_printer.join();
    err_printer.join();
    // Lines queued before the give-back reach the closed window; a destroyed one drops them.
    QCoreApplication::sendPostedEvents();
    const auto last_seen = [&](const QString& name) {
        const QList<int> numbers = seen(name);
        return numbers.isEmpty() ? -1 : numbers.last();
    };

    const QStringList out_original = QString::fromStdString(original.out.str()).split('\n', Qt::SkipEmptyParts);
    const QStringList err_original = QString::fromStdString(original.err.str()).split('\n', Qt::SkipEmptyParts);
    for (const auto& [name, lines] : {std::pair{QStringLiteral("out"), out_original},
                                      std::pair{QStringLiteral("err"), err_original}}) {
        const QList<int> after = numbers_of(lines, name);
        QVERIFY2(after.size() >= LINES_AFTER_GIVE_BACK && consecutive(after), qPrintable(name));
        QVERIFY2(after.first() >= 100, qPrintable(name));
        if (!destroy) {
            // Queued lines may take several passes of the event loop.
            QTRY_COMPARE_WITH_TIMEOUT(last_seen(name) + 1, after.first(), 30000);
            QVERIFY2(seen(name).first() == 0 && consecutive(seen(name)), qPrintable(name));
            QVERIFY2(consecutive(numbers_of(view_lines(*window), name)), qPrintable(name));
        }
    }
}

QTEST_MAIN(LogWindowThreadTest)
#include "test_log_window_threads.moc"
