#include "common/stop_flag.h"

#include <chrono>

namespace tenvik {

StopFlag should_exit;

StopFlag& StopFlag::operator=(bool value) {
    flag_.store(value);
    if (value) wake_waiters();
    return *this;
}

void StopFlag::wake_waiters() {
    // Taking the lock orders the wake-up after a waiter's test of the flag, so
    // that no waiter tests, misses the store and then sleeps through it.
    { std::lock_guard lock(mutex_); }
    set_.notify_all();
}

bool StopFlag::wait_for(double seconds) {
    if (!(seconds > 0)) return load();
    std::unique_lock lock(mutex_);
    return set_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return load(); });
}

bool StopFlag::wait_until(const std::function<bool()>& ready) {
    std::unique_lock lock(mutex_);
    set_.wait(lock, [&] { return load() || ready(); });
    return load();
}

void throw_if_stop_requested() {
    if (should_exit) throw StopRequested();
}

}  // namespace tenvik
