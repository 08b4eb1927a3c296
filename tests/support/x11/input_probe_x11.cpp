#include "support/input_probe.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace tenvik::testing {

InputProbe::InputProbe() {
    const char* binary_dir = std::getenv("TENVIK_BINARY_DIR");
    std::string program = std::string(binary_dir ? binary_dir : ".") + "/tests/input_probe";
    int channel[2];
    if (pipe(channel) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        dup2(channel[1], STDOUT_FILENO);
        close(channel[0]);
        close(channel[1]);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(channel[1]);
    output_ = channel[0];
    if (!wait_for("ready")) throw std::runtime_error("the input probe did not start: " + program);
    lines_.clear();
}

InputProbe::~InputProbe() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    close(output_);
}

bool InputProbe::wait_for(const std::string& prefix, double timeout_seconds) {
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].rfind(prefix, 0) == 0) return true;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd source{output_, POLLIN, 0};
        if (poll(&source, 1, 20) <= 0) continue;
        char buffer[4096];
        ssize_t count = read(output_, buffer, sizeof buffer);
        if (count <= 0) return false;
        pending_.append(buffer, static_cast<std::size_t>(count));
        bool found = false;
        for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
            lines_.push_back(pending_.substr(0, end));
            pending_.erase(0, end + 1);
            if (lines_.back().rfind(prefix, 0) == 0) found = true;
        }
        if (found) return true;
    }
    return false;
}

}  // namespace tenvik::testing
