#include "common/local_time.h"

#include <chrono>

namespace tenvik {

std::string format_local_time(const char* format, std::time_t moment) {
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &moment);
#else
    localtime_r(&moment, &local);
#endif
    char buffer[128];
    std::size_t length = std::strftime(buffer, sizeof buffer, format, &local);
    return std::string(buffer, length);
}

std::string make_task_text(const std::string& task, std::time_t moment) {
    return "当前时间为:" + format_local_time("%Y-%m-%d %H:%M", moment) + "\n用户任务为:" + task;
}

double monotonic_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace tenvik
