#pragma once

#include <ctime>
#include <functional>

namespace tenvik {

// The current wall-clock time; tests fix it to check what is derived from it.
std::time_t current_time();

// Replaces the clock; an empty function restores the system clock.
void set_clock(std::function<std::time_t()> clock);

}  // namespace tenvik
