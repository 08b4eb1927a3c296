/*
 * Runs a task through the installed runner or, without one, through carry_out_task; a mutex guards
 * the shared runner.
 */
#include "ui/task_runner.h"

#include <mutex>

#include "agent/run_loop.h"

namespace tenvik {

namespace {

std::mutex runner_mutex;
TaskRunner installed_runner;

// Returns a copy, so the lock is not held while a task runs.
TaskRunner current_runner() {
    std::lock_guard lock(runner_mutex);
    return installed_runner;
}

}  // namespace

RunEnding run_task(const std::string& task_text) {
    if (TaskRunner runner = current_runner()) return runner(task_text);
    return carry_out_task(task_text);
}

void set_task_runner(TaskRunner runner) {
    std::lock_guard lock(runner_mutex);
    installed_runner = std::move(runner);
}

}  // namespace tenvik
