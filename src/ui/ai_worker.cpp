/*
 * Runs one task on its own thread and turns what happens there into Qt signals. The callbacks set
 * up at the start of a run hold a shared atomic pointer to the worker, not the worker itself, so
 * they find null once it is being destroyed. A pause blocks the run's thread until resume() wakes
 * it or a stop ends it by exception.
 */
#include "ui/ai_worker.h"

#include <exception>

#include "agent/action_executor.h"
#include "agent/hands_off.h"
#include "agent/stop_key.h"
#include "common/log_print.h"
#include "common/stop_flag.h"
#include "common/local_time.h"
#include "common/wall_clock.h"
#include "model/chat_client.h"
#include "platform/own_windows.h"
#include "settings/background_key_store.h"
#include "ui/task_runner.h"

namespace tenvik {

AIWorker::AIWorker(const QString& user_content, QObject* parent)
    : QThread(parent), user_content(user_content), alive_(std::make_shared<std::atomic<AIWorker*>>(this)) {}

AIWorker::~AIWorker() {
    // Cleared before the wait: from here on the callbacks emit nothing, and a run that reaches a
    // new pause throws StopRequested instead of waiting for a resume() that cannot come.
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
        hand_focus_back();
        ending_ = run_task(make_task_text(user_content.toStdString(), current_time()));
        emit finished(QString::fromStdString(ending_.text));
    } catch (const std::exception& e) {
        ending_ = {RunEndKind::failed, e.what(), 0};
        if (const auto* refusal = dynamic_cast<const ModelServerRefusal*>(&e)) {
            key_or_account_refused_ = refusal->status == 401 || refusal->status == 402 || refusal->status == 403;
        }
        emit error(QString::fromStdString(e.what()));
    }
}

void AIWorker::hand_focus_back() {
    // Pressing start left the keyboard focus in the control window, where the
    // run's first keys would otherwise go.
    try {
        if (own_windows().has_keyboard_focus() && !own_windows().return_focus()) {
            log_print("没能把键盘焦点交还给开始前使用的窗口：会进入Tenvik窗口的按键操作将被拒绝");
        }
    } catch (const std::exception& e) {
        log_print("交还键盘焦点时出错:", e.what());
    }
}

void AIWorker::resume() {
    resume_requested_ = true;
    // The flag is set before the wake, so the woken thread finds its condition true.
    should_exit.wake_waiters();
}

void AIWorker::wait_for_resume() {
    // Reset before paused() is emitted: a resume() answering the signal at once would otherwise be
    // erased, and the run would stay paused.
    resume_requested_ = false;
    emit paused();
    if (should_exit.wait_until([this] { return resume_requested_.load(); })) throw StopRequested();
}

}  // namespace tenvik
