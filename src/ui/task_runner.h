#pragma once

#include <functional>
#include <string>

#include "report/run_ending.h"

namespace tenvik {

// What a task worker runs: the task text with its time line in, how the run
// ended out; failures are exceptions.
using TaskRunner = std::function<RunEnding(const std::string& task_text)>;

// The run loop with its default step limit, unless a test installed another runner.
RunEnding run_task(const std::string& task_text);

// Replaces the runner; an empty function restores the run loop.
void set_task_runner(TaskRunner runner);

}  // namespace tenvik
