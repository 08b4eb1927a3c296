#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tenvik::testing {

// Runs the input probe window on the current DISPLAY and collects the lines it
// prints about the input it received.
class InputProbe {
public:
    // Waits until the window is up; throws when it does not come.
    InputProbe();
    ~InputProbe();
    InputProbe(const InputProbe&) = delete;
    InputProbe& operator=(const InputProbe&) = delete;

    // Reads lines until one starts with prefix or the timeout passes; true when found.
    bool wait_for(const std::string& prefix, double timeout_seconds = 5);
    // Every line received so far.
    const std::vector<std::string>& lines() const { return lines_; }
    void clear() { lines_.clear(); }

private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::string pending_;
    std::vector<std::string> lines_;
};

}  // namespace tenvik::testing
