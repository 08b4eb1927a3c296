/*
 * Starts, feeds and ends child processes on Windows, joining their input and output to the test
 * through anonymous pipes. start_process leaves the child running and hands back its id, which
 * stop_process later turns into a handle again; run_command stays until the child has ended and
 * gathers its output and exit code. Both start the child through start_without, and both close the
 * parent's copies of the child's pipe ends straight afterwards, because a pipe ends only when its
 * last handle is closed.
 */
#include <windows.h>

#include <cstdlib>
#include <stdexcept>

#include "support/child_process.h"
#include "support/environment_variable.h"
#include "support/win/windows_process.h"

namespace tenvik::testing {

namespace {

// WriteFile may take only part of the text, so each round goes on from what was written. A
// failure, as when the child has closed its input, ends the loop quietly.
void write_all(HANDLE pipe, const std::string& text) {
    DWORD written = 0;
    for (std::size_t at = 0; at < text.size(); at += written) {
        if (!WriteFile(pipe, text.data() + at, static_cast<DWORD>(text.size() - at), &written, nullptr)) break;
    }
}

// The child inherits the environment at its start, so the variables are
// removed only around the start.
PROCESS_INFORMATION start_without(const std::vector<std::string>& argv, const std::vector<std::string>& unset_variables,
                                  HANDLE input, HANDLE output) {
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    for (const std::string& name : unset_variables) {
        const char* value = std::getenv(name.c_str());
        // nullopt stands for a variable that was not set, so that restoring removes it again.
        saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        set_environment_variable(name, std::nullopt);
    }
    PROCESS_INFORMATION process = start_windows_process(argv, input, output, nullptr);
    for (const auto& [name, value] : saved) set_environment_variable(name, value);
    return process;
}

}  // namespace

pid_t start_process(const std::vector<std::string>& argv, const std::vector<std::string>& unset_variables,
                    const std::string* input) {
    HANDLE read_end = nullptr, write_end = nullptr;
    if (input != nullptr && !CreatePipe(&read_end, &write_end, nullptr, 0)) throw std::runtime_error("pipe failed");
    PROCESS_INFORMATION process = start_without(argv, unset_variables, read_end, nullptr);
    if (input != nullptr) {
        CloseHandle(read_end);
        write_all(write_end, *input);
        CloseHandle(write_end);
    }
    CloseHandle(process.hProcess);
    return static_cast<pid_t>(process.dwProcessId);
}

// A process that cannot be opened, for instance because it is gone, is left at that.
// TerminateProcess returns before the process has ended, hence the wait of at most 5 seconds.
void stop_process(pid_t pid) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (!process) return;
    TerminateProcess(process, 1);
    WaitForSingleObject(process, 5000);
    CloseHandle(process);
}

CommandResult run_command(const std::vector<std::string>& argv, const std::string& input) {
    HANDLE input_read = nullptr, input_write = nullptr, output_read = nullptr, output_write = nullptr;
    if (!CreatePipe(&input_read, &input_write, nullptr, 0) || !CreatePipe(&output_read, &output_write, nullptr, 0)) {
        throw std::runtime_error("pipe failed");
    }
    PROCESS_INFORMATION process = start_without(argv, {}, input_read, output_write);
    CloseHandle(input_read);
    // With this copy still open, the ReadFile loop below would never see the end of the output.
    CloseHandle(output_write);
    write_all(input_write, input);
    CloseHandle(input_write);
    CommandResult result;
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(output_read, buffer, sizeof buffer, &count, nullptr) && count > 0) result.output.append(buffer, count);
    CloseHandle(output_read);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exit_code = 0;
    GetExitCodeProcess(process.hProcess, &exit_code);
    CloseHandle(process.hProcess);
    result.exit_code = static_cast<int>(exit_code);
    return result;
}

}  // namespace tenvik::testing
