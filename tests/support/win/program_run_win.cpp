/*
 * Runs a program with a pipe as its input and with its output and errors going to files, which
 * need no reading while it runs. ProgramRun passes its calls on to Process, which owns the process
 * handle and the writing end of the pipe. The program can be written to until close_input, and
 * wait_for_exit settles its exit status once and for all.
 */
#include <windows.h>

#include <stdexcept>

#include "platform/win/utf16.h"
#include "support/program_run.h"
#include "support/win/windows_process.h"

namespace tenvik::testing {

class ProgramRun::Process {
public:
    Process(const std::vector<std::string>& argv, const std::string& working_directory, const std::string& output_file,
            const std::string& error_file) {
        HANDLE input_read = nullptr;
        // Without security attributes the handles are not inheritable, so input_ does not reach
        // the child, where it would keep the program's input from ever ending.
        if (!CreatePipe(&input_read, &input_, nullptr, 0)) throw std::runtime_error("pipe failed");
        HANDLE output = create(output_file);
        HANDLE error = create(error_file);
        process_ = start_windows_process(argv, input_read, output, error, working_directory);
        // The parent has no use for the child's ends; closing this one lets a write fail once the
        // program is gone.
        CloseHandle(input_read);
        CloseHandle(output);
        CloseHandle(error);
    }

    // A program nobody waited for is killed, so that none outlives its test.
    ~Process() {
        close_input();
        if (!exited_) TerminateProcess(process_.hProcess, 1);
        WaitForSingleObject(process_.hProcess, 5000);
        CloseHandle(process_.hProcess);
    }

    void write_input(const std::string& text) {
        DWORD written = 0;
        for (std::size_t at = 0; at < text.size(); at += written) {
            if (!WriteFile(input_, text.data() + at, static_cast<DWORD>(text.size() - at), &written, nullptr))
                throw std::runtime_error("cannot write to the program's input");
        }
    }

    void close_input() {
        if (input_) CloseHandle(input_);
        // Cleared so that the destructor does not close the handle a second time.
        input_ = nullptr;
    }

    // A timeout of 1.5 waits 1500 milliseconds. A program still running then is killed and counts
    // as -1; exited_ is set in that case too, so later calls give the same answer without waiting.
    int wait_for_exit(double timeout_seconds) {
        if (exited_) return exit_status_;
        exited_ = true;
        if (WaitForSingleObject(process_.hProcess, static_cast<DWORD>(timeout_seconds * 1000)) != WAIT_OBJECT_0) {
            TerminateProcess(process_.hProcess, 1);
            return exit_status_ = -1;
        }
        DWORD code = 0;
        GetExitCodeProcess(process_.hProcess, &code);
        return exit_status_ = static_cast<int>(code);
    }

private:
    static HANDLE create(const std::string& path) {
        HANDLE file = CreateFileW(widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + path);
        return file;
    }

    PROCESS_INFORMATION process_{};
    HANDLE input_ = nullptr;
    int exit_status_ = -1;
    bool exited_ = false;
};

// The capture files are named while process_ is being built, so capture_ has to be constructed
// before it.
ProgramRun::ProgramRun(const std::vector<std::string>& argv, const std::string& working_directory)
    : process_(std::make_unique<Process>(argv, working_directory, capture_.file("stdout"), capture_.file("stderr"))) {}

ProgramRun::~ProgramRun() = default;

void ProgramRun::write_input(const std::string& text) { process_->write_input(text); }
void ProgramRun::close_input() { process_->close_input(); }
void ProgramRun::send_signal(int) { throw std::logic_error("signals are POSIX only"); }
int ProgramRun::wait_for_exit(double timeout_seconds) { return process_->wait_for_exit(timeout_seconds); }

}  // namespace tenvik::testing
