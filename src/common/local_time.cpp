/*
 * Formats calendar time from the system clock's moments, and reads a separate steady clock for
 * measuring durations.
 */
#include "common/local_time.h"

#include <chrono>
#include <mutex>

namespace tenvik {

std::string format_local_time(const char* format, std::time_t moment) {
    std::tm local{};
    {
        // localtime's result lives in a buffer shared by all callers.
        static std::mutex shared_buffer;
        std::lock_guard lock(shared_buffer);
        // Copied while the lock is held; a null result leaves local zeroed.
        if (const std::tm* found = std::localtime(&moment)) local = *found;
    }
    char buffer[128];
    // Gives 0 when the text does not fit, so an overlong format yields an empty string.
    std::size_t length = std::strftime(buffer, sizeof buffer, format, &local);
    return std::string(buffer, length);
}

std::string make_task_text(const std::string& task, std::time_t moment) {
    return "当前时间为:" + format_local_time("%Y-%m-%d %H:%M", moment) + "\n用户任务为:" + task;
}

double monotonic_seconds() {
    using namespace std::chrono;
    // Unaffected by changes to the system clock.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace tenvik
