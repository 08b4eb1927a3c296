/*
 * Runs a program with a pipe as its standard input and two files as its output and error, and
 * forwards ProgramRun's calls to the object that owns the process. Because the output goes to
 * files, the program never blocks on a reader, and a test can look at what was written at any
 * time, even after the exit.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "support/child_process.h"
#include "support/program_run.h"

namespace tenvik::testing {

// Owns the child and the writing end of its input pipe. exited_ turns true once the child has been
// reaped; from then on its pid may belong to another process, so neither waiting nor the
// destructor touches it again.
class ProgramRun::Process {
public:
    Process(const std::vector<std::string>& argv, const std::string& working_directory, const std::string& output_file,
            const std::string& error_file) {
        int input_pipe[2];
        if (pipe2(input_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        // Made before the program starts, so that they can be read at once.
        int output = open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        int error = open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (output < 0 || error < 0) throw std::runtime_error("cannot create the output files");
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            // The copies on 0, 1 and 2 stay open across the exec, while the originals close by
            // O_CLOEXEC. That includes the pipe's writing end, which would otherwise keep the
            // program from seeing its input end.
            dup2(input_pipe[0], STDIN_FILENO);
            dup2(output, STDOUT_FILENO);
            dup2(error, STDERR_FILENO);
            become_program(argv, working_directory);
        }
        close(input_pipe[0]);
        close(output);
        close(error);
        input_ = input_pipe[1];
    }

    ~Process() {
        close_input();
        if (!exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // Throws after close_input too, since writing to descriptor -1 fails.
    void write_input(const std::string& text) {
        std::size_t written = 0;
        while (written < text.size()) {
            ssize_t now = write(input_, text.data() + written, text.size() - written);
            if (now <= 0) throw std::runtime_error("cannot write to the program's input");
            written += static_cast<std::size_t>(now);
        }
    }

    // Gives the program end of file on its input. Repeated calls do nothing, so the destructor can
    // call it regardless.
    void close_input() {
        if (input_ >= 0) close(input_);
        input_ = -1;
    }

    void send_signal(int signal_number) { kill(pid_, signal_number); }

    // The exit is checked before the deadline, so a timeout of 0 still reports a program that has
    // already ended. Later calls return the remembered status at once.
    int wait_for_exit(double timeout_seconds) {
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
                // Cannot hang for long, as SIGKILL cannot be caught; it reaps the child so that no
                // zombie is left.
                waitpid(pid_, nullptr, 0);
                exited_ = true;
                exit_status_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return exit_status_;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int exit_status_ = -1;
    bool exited_ = false;
};

// capture_ is declared before process_, so its folder exists when the files are created and is
// removed only after the process is gone.
ProgramRun::ProgramRun(const std::vector<std::string>& argv, const std::string& working_directory)
    : process_(std::make_unique<Process>(argv, working_directory, capture_.file("stdout"), capture_.file("stderr"))) {}

// Defined here because unique_ptr needs the complete Process type to delete it.
ProgramRun::~ProgramRun() = default;

void ProgramRun::write_input(const std::string& text) { process_->write_input(text); }
void ProgramRun::close_input() { process_->close_input(); }
void ProgramRun::send_signal(int signal_number) { process_->send_signal(signal_number); }
int ProgramRun::wait_for_exit(double timeout_seconds) { return process_->wait_for_exit(timeout_seconds); }

}  // namespace tenvik::testing
