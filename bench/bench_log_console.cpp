// Lines per second the log console takes from a worker thread while it is
// shown, the rate the worker could print at (a worker far ahead of the view is
// held back), and the longest time the GUI thread is kept from serving a 1 ms
// timer. Run on a display (for instance under xvfb-run).
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "common/log_print.h"
#include "log/log_window.h"

namespace {

struct Figures {
    double printed_per_second;
    double lines_per_second;
    qint64 longest_stall_ms;
    int backlog_at_end;
};

// Prints `total` lines at `rate` lines per second (0: as fast as possible) and
// waits until every one is shown.
Figures measure(tenvik::LogWindow& window, int total, int rate) {
    std::atomic<int> shown = 0;
    QObject counter;
    QObject::connect(&window.signal_handler(), &tenvik::LogSignalHandler::log_signal, &counter,
                     [&shown](const QString& text) {
                         // One delivery may carry several lines.
                         shown.fetch_add(static_cast<int>(text.count(QLatin1Char('\n'))), std::memory_order_relaxed);
                     });

    QElapsedTimer tick_clock;
    qint64 longest_stall = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { longest_stall = std::max(longest_stall, tick_clock.restart()); });
    tick_clock.start();
    ticker.start(1);

    std::atomic<int> printed = 0;
    QElapsedTimer clock;
    clock.start();
    std::thread worker([&] {
        const auto start = std::chrono::steady_clock::now();
        for (int number = 0; number < total; ++number) {
            if (rate > 0) std::this_thread::sleep_until(start + std::chrono::microseconds(1000000LL * number / rate));
            tenvik::log_print("bench line", number, "of the log console benchmark");
            printed.fetch_add(1, std::memory_order_relaxed);
        }
    });
    int backlog_at_end = 0;
    double printing_seconds = 0;
    bool printing = true;
    while (shown < total) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (printing && printed == total) {
            printing = false;
            printing_seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
            backlog_at_end = total - shown;
        }
    }
    if (printing) printing_seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    worker.join();
    ticker.stop();
    return {total / printing_seconds, total / seconds, longest_stall, backlog_at_end};
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    tenvik::LogWindow* window = tenvik::init_log_window();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300) QCoreApplication::processEvents();

    std::printf("%-12s %8s %16s %14s %12s %16s\n", "rate", "lines", "printed lines/s", "shown lines/s", "max stall",
                "backlog at end");
    for (const int rate : {5000, 10000, 20000, 40000, 0}) {
        const int total = rate > 0 ? rate * 3 : 100000;
        const Figures figures = measure(*window, total, rate);
        std::fprintf(stdout, "%-12s %8d %16.0f %14.0f %9lld ms %16d\n",
                     rate > 0 ? std::to_string(rate).c_str() : "unpaced", total, figures.printed_per_second,
                     figures.lines_per_second,
                     figures.longest_stall_ms, figures.backlog_at_end);
        std::fflush(stdout);
    }
    window->close();
    return 0;
}
