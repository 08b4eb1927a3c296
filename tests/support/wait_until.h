#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace tenvik::testing {

// Polls condition until it holds or the time is up; its last answer.
inline bool wait_until(const std::function<bool()>& condition, double timeout_seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

}  // namespace tenvik::testing
