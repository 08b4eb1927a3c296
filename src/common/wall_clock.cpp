/*
 * Serves the time from a replaceable clock.
 */
#include "common/wall_clock.h"

#include <mutex>

namespace tenvik {

namespace {

std::mutex clock_mutex;
std::function<std::time_t()> installed_clock;

}  // namespace

std::time_t current_time() {
    std::lock_guard lock(clock_mutex);
    // The installed clock runs under this non-recursive mutex, so it must not call current_time or
    // set_clock.
    return installed_clock ? installed_clock() : std::time(nullptr);
}

void set_clock(std::function<std::time_t()> clock) {
    std::lock_guard lock(clock_mutex);
    installed_clock = std::move(clock);
}

}  // namespace tenvik
