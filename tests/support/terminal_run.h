#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace tenvik::testing {

// A program running on a pseudo-terminal of its own, as if started from a
// terminal window: what is typed goes to its standard input, and its
// standard output and error (with the echo of what was typed) are collected.
class TerminalRun {
public:
    TerminalRun(const std::vector<std::string>& argv, const std::string& working_directory);
    ~TerminalRun();
    TerminalRun(const TerminalRun&) = delete;
    TerminalRun& operator=(const TerminalRun&) = delete;

    void type(const std::string& text);
    // True once the text has appeared in the output.
    bool wait_for_output(const std::string& text, double timeout_seconds);
    // The exit status; -1 when the program had to be killed after the timeout.
    int wait_for_exit(double timeout_seconds);
    const std::string& output();

private:
    void read_available(int timeout_ms);

    pid_t pid_ = -1;
    int terminal_ = -1;
    std::string output_;
};

}  // namespace tenvik::testing
