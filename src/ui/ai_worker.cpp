#include "ui/ai_worker.h"

#include <exception>

#include "agent/action_executor.h"
#include "agent/hands_off.h"
#include "agent/stop_key.h"
#include "common/stop_flag.h"
#include "common/local_time.h"
#include "common/wall_clock.h"
#include "settings/background_key_store.h"
#include "ui/task_runner.h"

namespace tenvik {

AIWorker::AIWorker(const QString& user_content, QObject* parent)
    : QThread(parent), user_content(user_content), alive_(std::make_shared<std::atomic<AIWorker*>>(this)) {}

AIWorker::~AIWorker() {
    alive_->store(nullptr);
    wait();
}

void AIWorker::run() {
    try {
        // The key field's latest text is stored before the run looks the key up.
        wait_for_api_key_store();
        set_coordinate_callback([alive = alive_](double x, double y) {
            if (AIWorker* worker = alive->load()) emit worker->ai_coordinate(x, y);
        });
        set_pause_handler([alive = alive_] {
            AIWorker* worker = alive->load();
            if (!worker) throw StopRequested();
            worker->wait_for_resume();
        });
        set_stop_key_listener([alive = alive_] {
            if (AIWorker* worker = alive->load()) emit worker->stop_key_pressed();
        });
        std::string result = run_task(make_task_text(user_content.toStdString(), current_time()));
        emit finished(QString::fromStdString(result));
    } catch (const std::exception& e) {
        emit error(QString::fromStdString(e.what()));
    }
}

void AIWorker::resume() {
    resume_requested_ = true;
    should_exit.wake_waiters();
}

void AIWorker::wait_for_resume() {
    resume_requested_ = false;
    emit paused();
    if (should_exit.wait_until([this] { return resume_requested_.load(); })) throw StopRequested();
}

}  // namespace tenvik
