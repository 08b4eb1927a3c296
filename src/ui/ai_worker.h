#pragma once

#include <QString>
#include <QThread>
#include <atomic>
#include <memory>

#include "report/run_ending.h"

namespace tenvik {

// Runs one task on a thread of its own and reports its end and its target points.
//
// Its text-carrying finished(QString) is a signal of its own: moc registers it
// as "finished(QString)", apart from QThread's "finished()", and in C++ the
// declaration hides QThread::finished, so &AIWorker::finished names the text
// signal only. The end of the thread stays reachable as &QThread::finished.
class AIWorker : public QThread {
    Q_OBJECT

public:
    explicit AIWorker(const QString& user_content, QObject* parent = nullptr);
    // Waits for the thread, so that the object never dies under a running run.
    ~AIWorker() override;

    // The user's task as handed over, without the time line.
    const QString user_content;

    // Lets a run paused by the user's pointer go on; any thread.
    void resume();

    // How the run ended; read on the GUI thread once finished or error has
    // arrived (a failure's kind is failed, its text the failure's).
    const RunEnding& ending() const { return ending_; }
    // For a failed run: the model server refused the key (HTTP 401, 403) or
    // the account (402).
    bool key_or_account_refused() const { return key_or_account_refused_; }

signals:
    // Exactly one of finished and error, after every ai_coordinate of the run.
    void finished(const QString& result);
    void error(const QString& error);
    void ai_coordinate(double x, double y);
    // The run waits for resume() or a stop: the user moved the pointer.
    void paused();
    // The stop key was pressed; the run has been asked to stop.
    void stop_key_pressed();

protected:
    void run() override;

private:
    // The coordinate listener outlives the run; it reaches this worker only
    // while the worker exists.
    std::shared_ptr<std::atomic<AIWorker*>> alive_;
    std::atomic<bool> resume_requested_{false};
    // Written on the run's thread before finished or error is emitted.
    RunEnding ending_;
    bool key_or_account_refused_ = false;

    // The pause on the run's thread: returns on resume(), throws StopRequested on a stop.
    void wait_for_resume();
    // Gives the keyboard focus back to the user's window when one of ours has it.
    void hand_focus_back();
};

}  // namespace tenvik
