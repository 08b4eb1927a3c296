#pragma once

#include <memory>

namespace tenvik {

// Fixed waits go through here so that tests can record them instead of waiting.
class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void sleep_seconds(double seconds) = 0;
};

// Waits the given time, or less: the real wait ends early once should_exit is
// set, so callers that must stop test the flag afterwards.
void sleep_seconds(double seconds);

// Replaces the process-wide sleeper; nullptr restores real waiting.
void set_sleeper(std::shared_ptr<Sleeper> sleeper);

}  // namespace tenvik
