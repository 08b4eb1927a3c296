/*
 * Runs a window program as a child process and hands over what it prints as whole lines. The
 * child's standard output goes into a pipe, and construction ends once the program has printed
 * "ready", with the lines gathered until then dropped. Later reads poll the pipe and keep an
 * unfinished line for the next call. Destruction terminates the child and reaps it.
 */
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "support/input_probe.h"
#include "support/tree_paths.h"

namespace tenvik::testing {

// A window program, its standard output read through a pipe.
class InputProbe::Window {
public:
    explicit Window(const std::vector<std::string>& program) : program_(program.front()) {
        std::vector<char*> arguments;
        for (const std::string& argument : program) arguments.push_back(const_cast<char*>(argument.c_str()));
        arguments.push_back(nullptr);
        int channel[2];
        if (pipe(channel) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            dup2(channel[1], STDOUT_FILENO);
            close(channel[0]);
            close(channel[1]);
            execv(arguments[0], arguments.data());
            // Reached only when execv fails. _exit skips the exit handlers and buffered output
            // copied from the parent.
            _exit(127);
        }
        // While the parent held this end open, the read would not see end of file after the child
        // exits.
        close(channel[1]);
        output_ = channel[0];
    }

    ~Window() {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        close(output_);
    }

    // An empty list means that no line was completed in time, nullopt that the pipe ended or the
    // read failed.
    std::optional<std::vector<std::string>> new_lines(int timeout_ms) {
        std::vector<std::string> lines;
        pollfd source{output_, POLLIN, 0};
        if (poll(&source, 1, timeout_ms) <= 0) return lines;
        char buffer[4096];
        ssize_t count = read(output_, buffer, sizeof buffer);
        if (count <= 0) return std::nullopt;
        pending_.append(buffer, static_cast<std::size_t>(count));
        // With "a\nb" pending, "a" is returned and "b" waits for its newline.
        for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
            lines.push_back(pending_.substr(0, end));
            pending_.erase(0, end + 1);
        }
        return lines;
    }

    const std::string& program() const { return program_; }

private:
    std::string program_;
    pid_t pid_ = -1;
    int output_ = -1;
    std::string pending_;
};

// The probe program (tests/support/programs/input_probe_x11.cpp) on the current DISPLAY.
InputProbe::InputProbe() : InputProbe(std::vector<std::string>{build_tree_file("tests/input_probe")}) {}

InputProbe::InputProbe(const std::vector<std::string>& program) : window_(std::make_unique<Window>(program)) {
    if (!wait_for("ready", 30)) throw std::runtime_error("the input probe did not start: " + window_->program());
    lines_.clear();
}

InputProbe::~InputProbe() = default;

std::optional<std::vector<std::string>> InputProbe::new_lines(int timeout_ms) { return window_->new_lines(timeout_ms); }

}  // namespace tenvik::testing
