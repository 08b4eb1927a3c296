/*
 * Runs a program on a pseudo-terminal, so that it behaves as it would for a user at a terminal.
 * Everything it prints is gathered in output_, but only while one of the waiting methods or
 * output() is reading. pid_ becomes -1 once the child has been reaped.
 */
#include "support/terminal_run.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "support/child_process.h"

namespace tenvik::testing {

TerminalRun::TerminalRun(const std::vector<std::string>& argv, const std::string& working_directory) {
    // The child gets the terminal as its standard input, output and error; the parent keeps the
    // controlling end in terminal_.
    pid_ = forkpty(&terminal_, nullptr, nullptr, nullptr);
    if (pid_ < 0) throw std::runtime_error("forkpty failed");
    if (pid_ == 0) {
        become_program(argv, working_directory);
    }
}

TerminalRun::~TerminalRun() {
    // A result of 0 means the child still runs and must be killed.
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    close(terminal_);
}

void TerminalRun::type(const std::string& text) {
    if (write(terminal_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        throw std::runtime_error("cannot type at the terminal");
}

// Does at most one read, of up to 4096 bytes, after waiting up to timeout_ms for something to
// arrive.
void TerminalRun::read_available(int timeout_ms) {
    pollfd source{terminal_, POLLIN, 0};
    if (poll(&source, 1, timeout_ms) <= 0) return;
    char buffer[4096];
    // EIO once the program has ended and the terminal has no other user.
    ssize_t count = read(terminal_, buffer, sizeof buffer);
    if (count > 0) output_.append(buffer, static_cast<std::size_t>(count));
}

bool TerminalRun::wait_for_output(const std::string& text, double timeout_seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_seconds);
    // Searches all output so far, so text printed before the call counts as well.
    while (output_.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        read_available(50);
    }
    return true;
}

int TerminalRun::wait_for_exit(double timeout_seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_seconds);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
            return -1;
        }
        // Keeps reading while waiting, since a program blocked on a full terminal buffer would
        // never exit.
        read_available(50);
    }
    pid_ = -1;
    read_available(0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const std::string& TerminalRun::output() {
    read_available(0);
    return output_;
}

}  // namespace tenvik::testing
