#include "support/program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace tenvik::testing {

ProgramRun::ProgramRun(const std::vector<std::string>& argv, const std::string& working_directory) {
    int input_pipe[2];
    if (pipe2(input_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // Made before the program starts, so that they can be read at once.
    int output = open(capture_.file("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    int error = open(capture_.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (output < 0 || error < 0) throw std::runtime_error("cannot create the output files");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        dup2(input_pipe[0], STDIN_FILENO);
        dup2(output, STDOUT_FILENO);
        dup2(error, STDERR_FILENO);
        if (chdir(working_directory.c_str()) != 0) _exit(126);
        std::vector<char*> arguments;
        for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
        arguments.push_back(nullptr);
        execv(arguments[0], arguments.data());
        _exit(127);
    }
    close(input_pipe[0]);
    close(output);
    close(error);
    input_ = input_pipe[1];
}

ProgramRun::~ProgramRun() {
    close_input();
    if (!exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void ProgramRun::write_input(const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        ssize_t now = write(input_, text.data() + written, text.size() - written);
        if (now <= 0) throw std::runtime_error("cannot write to the program's input");
        written += static_cast<std::size_t>(now);
    }
}

void ProgramRun::close_input() {
    if (input_ >= 0) close(input_);
    input_ = -1;
}

void ProgramRun::send_signal(int signal_number) { kill(pid_, signal_number); }

bool ProgramRun::wait_for_output(const std::string& prefix, double timeout_seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_seconds);
    while (true) {
        for (const std::string& line : output_lines()) {
            if (line.starts_with(prefix)) return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

int ProgramRun::wait_for_exit(double timeout_seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_seconds);
    while (!exited_) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            exited_ = true;
            exit_status_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return exit_status_;
}

std::string ProgramRun::output() const { return read_file(capture_.file("stdout")); }

std::string ProgramRun::error_output() const { return read_file(capture_.file("stderr")); }

std::vector<std::string> ProgramRun::output_lines() const {
    std::vector<std::string> lines;
    std::string all = output();
    std::size_t start = 0;
    for (std::size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(all.substr(start, end - start));
    }
    if (start < all.size()) lines.push_back(all.substr(start));
    return lines;
}

}  // namespace tenvik::testing
