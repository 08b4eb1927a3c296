#pragma once

#include <windows.h>

#include <chrono>
#include <thread>

namespace tenvik::testing {

// Lets the windows of this thread paint and settle.
inline void pump_messages(std::chrono::milliseconds how_long) {
    auto end = std::chrono::steady_clock::now() + how_long;
    while (std::chrono::steady_clock::now() < end) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace tenvik::testing
