#pragma once

#include <memory>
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
    // POSIX signals; not on Windows.
    void send_signal(int signal_number);

    // True once a line starting with prefix has appeared on standard output.
    bool wait_for_output(const std::string& prefix, double timeout_seconds);
    // The exit status; -1 when the program had to be killed after the timeout
    // or ended by a signal.
    int wait_for_exit(double timeout_seconds);

    std::string output() const;
    std::string error_output() const;
    // Standard output's lines, without their line ends ("\n" or "\r\n").
    std::vector<std::string> output_lines() const;

private:
    class Process;

    TemporaryDirectory capture_;
    std::unique_ptr<Process> process_;
};

}  // namespace tenvik::testing
