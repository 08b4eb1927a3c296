/*
 * Starts child programs by fork and exec, either left running in the background or run to the end
 * with their output collected. Both ways go through one spawn helper, which wires standard input
 * and output to pipes or /dev/null and leaves standard error shared with the test. A background
 * child has to be reaped by its caller, which stop_process does.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace tenvik::testing {

namespace {

// The pointers borrow the strings in argv, so argv must stay alive and unchanged until the exec.
// The closing null is how execv finds the end of the list.
std::vector<char*> argument_vector(const std::vector<std::string>& argv) {
    std::vector<char*> pointers;
    for (const std::string& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// A write may take only part of the text, hence the loop. On failure the rest is dropped without a
// report.
void write_all(int descriptor, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        ssize_t now = ::write(descriptor, text.data() + written, text.size() - written);
        if (now <= 0) break;
        written += static_cast<std::size_t>(now);
    }
}

// Forks and execs with stdin from `input_fd` and stdout to `output_fd`
// (-1: /dev/null for both).
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& unset_variables, int input_fd,
            int output_fd, int close_in_child_a, int close_in_child_b) {
    std::vector<char*> arguments = argument_vector(argv);
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        for (const std::string& name : unset_variables) ::unsetenv(name.c_str());
        // dup2 gives descriptors 0 and 1 without close-on-exec, so these two survive the exec
        // while the O_CLOEXEC pipe ends vanish.
        int null_fd = ::open("/dev/null", O_RDWR);
        ::dup2(input_fd >= 0 ? input_fd : null_fd, 0);
        ::dup2(output_fd >= 0 ? output_fd : null_fd, 1);
        // These are the parent's pipe ends. A child that kept the writing end of its own input
        // would never see that input end.
        if (close_in_child_a >= 0) ::close(close_in_child_a);
        if (close_in_child_b >= 0) ::close(close_in_child_b);
        ::execv(arguments[0], arguments.data());
        ::_exit(127);
    }
    return pid;
}

}  // namespace

// Runs in a forked child and never returns. Exit status 126 means the folder could not be entered,
// 127 that the exec failed; _exit keeps the child from running the test process's exit handlers or
// flushing its copied buffers.
void become_program(const std::vector<std::string>& argv, const std::string& working_directory) {
    if (::chdir(working_directory.c_str()) != 0) ::_exit(126);
    std::vector<char*> arguments = argument_vector(argv);
    ::execv(arguments[0], arguments.data());
    ::_exit(127);
}

pid_t start_process(const std::vector<std::string>& argv, const std::vector<std::string>& unset_variables,
                    const std::string* input) {
    // Without input both stay -1, which spawn turns into /dev/null.
    int pipe_fds[2] = {-1, -1};
    if (input != nullptr && ::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = spawn(argv, unset_variables, pipe_fds[0], -1, pipe_fds[1], -1);
    if (input != nullptr) {
        ::close(pipe_fds[0]);
        write_all(pipe_fds[1], *input);
        ::close(pipe_fds[1]);
    }
    return pid;
}

void stop_process(pid_t pid) {
    // For kill, 0 and negative numbers mean whole groups of processes, so an unset pid must not
    // get through.
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    // 100 rounds of 10 ms give the program about a second to end by itself before SIGKILL.
    for (int waited = 0; waited < 100; ++waited) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

CommandResult run_command(const std::vector<std::string>& argv, const std::string& input) {
    int input_pipe[2];
    int output_pipe[2];
    if (::pipe2(input_pipe, O_CLOEXEC) != 0 || ::pipe2(output_pipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    pid_t pid = spawn(argv, {}, input_pipe[0], output_pipe[1], input_pipe[1], output_pipe[0]);
    ::close(input_pipe[0]);
    ::close(output_pipe[1]);
    write_all(input_pipe[1], input);
    ::close(input_pipe[1]);
    CommandResult result;
    char buffer[4096];
    // Ends at end of file, which comes only because the parent has closed its own copy of the
    // writing end.
    for (ssize_t got; (got = ::read(output_pipe[0], buffer, sizeof buffer)) > 0;) result.output.append(buffer, got);
    ::close(output_pipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status and is reported as -1.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace tenvik::testing
