#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/scoped_directory.h"

namespace tenvik::testing {

// A program running in the background with a pipe to its standard input and
// its standard output and error collected, for tests of whole programs.
class ProgramRun {
public:
    ProgramRun(const std::vector<std::string>& argv, const std::string& working_directory);
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    void write_input(const std::string& text);
    void close_input();
    void send_signal(int signal_number);

    // True once a line starting with prefix has appeared on standard output.
    bool wait_for_output(const std::string& prefix, double timeout_seconds);
    // The exit status; -1 when the program had to be killed after the timeout
    // or ended by a signal.
    int wait_for_exit(double timeout_seconds);

    std::string output() const;
    std::string error_output() const;
    std::vector<std::string> output_lines() const;

private:
    TemporaryDirectory capture_;
    pid_t pid_ = -1;
    int input_ = -1;
    int exit_status_ = -1;
    bool exited_ = false;
};

}  // namespace tenvik::testing
