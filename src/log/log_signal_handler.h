#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>

#include <QObject>
#include <QString>

namespace tenvik {

class LogWindow;

// Carries finished pieces of output to the console window. A piece printed on
// the GUI thread is appended at once. Pieces printed elsewhere wait in order in
// a pending queue that the GUI thread takes over in batches: a worker printing
// thousands of lines a second then costs a few view insertions, not one queued
// event and one insertion per line.
class LogSignalHandler : public QObject {
    Q_OBJECT

public:
    explicit LogSignalHandler(LogWindow& log_window);

    LogWindow& log_window() const { return log_window_; }

    // Any thread; never waits for the GUI thread.
    void deliver(std::string_view piece);
    // True on a printing thread other than the GUI thread while so much is
    // pending that the writer should give the GUI thread time to catch up.
    bool backlogged() const;
    // For a GUI thread that has stopped taking pending output (it may be
    // waiting for the very thread that prints): writers stop waiting for it
    // until it takes some again.
    void stop_holding_back();

    // Pending pieces beyond which writers on other threads are held back.
    static constexpr std::size_t PENDING_LIMIT = 5000;

signals:
    // One piece of output, or several consecutive lines of normal output.
    void log_signal(const QString& text, const QString& log_type);

private:
    void schedule_drain();
    void drain_pending();
    std::string take_batch(int line_room);

    LogWindow& log_window_;
    mutable std::mutex pending_lock_;
    std::deque<std::string> pending_;
    bool drain_scheduled_ = false;
    bool holding_back_ = true;
};

}  // namespace tenvik
