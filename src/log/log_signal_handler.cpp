#include "log/log_signal_handler.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>

#include "log/log_window.h"

namespace tenvik {
namespace {

// Longest the GUI thread spends on pending output before it serves its other
// events (painting, input, timers) again.
constexpr qint64 DRAIN_PASS_MS = 5;

}  // namespace

LogSignalHandler::LogSignalHandler(LogWindow& log_window) : log_window_(log_window) {
    connect(this, &LogSignalHandler::log_signal, &log_window, &LogWindow::append_log);
}

void LogSignalHandler::deliver(std::string_view piece) {
    if (QThread::currentThread() == thread()) {
        emit log_signal(QString::fromUtf8(piece.data(), static_cast<int>(piece.size())), QStringLiteral("normal"));
        return;
    }
    std::lock_guard guard(pending_lock_);
    pending_.emplace_back(piece);
    // One queued drain at a time serves everything that piles up meanwhile.
    if (!drain_scheduled_) {
        drain_scheduled_ = true;
        schedule_drain();
    }
}

bool LogSignalHandler::backlogged() const {
    if (QThread::currentThread() == thread()) return false;
    std::lock_guard guard(pending_lock_);
    return holding_back_ && pending_.size() >= PENDING_LIMIT;
}

void LogSignalHandler::stop_holding_back() {
    std::lock_guard guard(pending_lock_);
    holding_back_ = false;
}

void LogSignalHandler::schedule_drain() {
    QMetaObject::invokeMethod(this, [this] { drain_pending(); }, Qt::QueuedConnection);
}

// Batches end where the next line would make the window trim, so trimming
// happens after exactly the same lines as if each line came on its own.
void LogSignalHandler::drain_pending() {
    QElapsedTimer pass;
    pass.start();
    for (;;) {
        std::string batch;
        {
            std::lock_guard guard(pending_lock_);
            holding_back_ = true;
            if (pending_.empty()) {
                drain_scheduled_ = false;
                return;
            }
            // A drain queued behind the other events lets them run in between.
            if (pass.elapsed() >= DRAIN_PASS_MS) {
                schedule_drain();
                return;
            }
            batch = take_batch(log_window_.max_log_lines() - log_window_.log_count() + 1);
        }
        emit log_signal(QString::fromUtf8(batch.data(), static_cast<int>(batch.size())), QStringLiteral("normal"));
    }
}

// The oldest pending pieces up to the one completing the `line_room`-th line
// (at least one piece). Only a complete line's piece ends in a line feed.
std::string LogSignalHandler::take_batch(int line_room) {
    std::string batch;
    int lines = 0;
    do {
        if (pending_.front().ends_with('\n')) ++lines;
        batch += pending_.front();
        pending_.pop_front();
    } while (!pending_.empty() && lines < line_room);
    return batch;
}

}  // namespace tenvik
