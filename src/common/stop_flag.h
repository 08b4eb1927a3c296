#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>

namespace tenvik {

// A stop request that waits in progress are woken by. Set and cleared from
// ordinary threads with `=`; a signal handler may only use
// set_in_signal_handler, and whoever announces the signal afterwards on an
// ordinary thread calls wake_waiters.
class StopFlag {
public:
    StopFlag() = default;
    StopFlag(const StopFlag&) = delete;
    StopFlag& operator=(const StopFlag&) = delete;

    // Setting it wakes every wait in progress.
    StopFlag& operator=(bool value);
    bool load() const noexcept { return flag_.load(); }
    explicit operator bool() const noexcept { return load(); }

    // Async-signal-safe: a lock-free store and nothing else.
    void set_in_signal_handler() noexcept { flag_.store(true); }
    void wake_waiters();

    // Waits up to `seconds`; true when the flag is set, before or during the wait.
    bool wait_for(double seconds);
    // Waits, without a time limit, until the flag is set or `ready` holds;
    // true when the flag is set. Whoever makes `ready` hold calls
    // wake_waiters() afterwards.
    bool wait_until(const std::function<bool()>& ready);

private:
    static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler sets the flag");
    std::atomic<bool> flag_{false};
    std::mutex mutex_;
    std::condition_variable set_;
};

// Work in progress gave way to a stop request.
class StopRequested : public std::runtime_error {
public:
    StopRequested() : std::runtime_error("程序已被用户中断") {}
};

// The agent core's stop request: set by the stop button, by closing the
// control window and by an interrupt. It lives here so that the waits and
// timed operations of every layer can end early when it is set.
extern StopFlag should_exit;

// Throws StopRequested when should_exit is set.
void throw_if_stop_requested();

}  // namespace tenvik
