#pragma once

#include <ctime>
#include <string>

namespace tenvik {

// strftime of the given moment in local time.
std::string format_local_time(const char* format, std::time_t moment);

// "当前时间为:{%Y-%m-%d %H:%M}\n用户任务为:{task}", the task text the run loop receives.
std::string make_task_text(const std::string& task, std::time_t moment);

// Seconds since an arbitrary fixed point; for measuring elapsed time.
double monotonic_seconds();

}  // namespace tenvik
