/*
 * Starts a child process on Windows from an argument list. The arguments are quoted and joined
 * into one command line, the stream handles that were given are made inheritable, and
 * CreateProcessW receives both. The thread handle is closed at once, so the caller is left with
 * the process handle to close.
 */
#include "support/win/windows_process.h"

#include <stdexcept>

#include "platform/win/utf16.h"

namespace tenvik::testing {

std::wstring windows_command_line(const std::vector<std::string>& argv) {
    std::wstring line;
    for (const std::string& argument : argv) {
        if (!line.empty()) line += L' ';
        std::wstring wide = widen(argument);
        // An empty argument goes on to the quoted form, since it would otherwise vanish from the
        // line.
        if (!wide.empty() && wide.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
            line += wide;
            continue;
        }
        // Backslashes are literal unless they precede a quote.
        line += L'"';
        std::size_t backslashes = 0;
        for (wchar_t c : wide) {
            if (c == L'\\') {
                ++backslashes;
                continue;
            }
            // Two backslashes before a quote become five, which the child reads as two backslashes
            // and a literal quote. Before another character they stay two.
            line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
            backslashes = 0;
            line += c;
        }
        // The closing quote comes next, so trailing backslashes are doubled to keep it a
        // delimiter.
        line.append(backslashes * 2, L'\\');
        line += L'"';
    }
    return line;
}

HANDLE inheritable(HANDLE handle) {
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    return handle;
}

PROCESS_INFORMATION start_windows_process(const std::vector<std::string>& argv, HANDLE input, HANDLE output,
                                          HANDLE error, const std::string& working_directory) {
    std::wstring command_line = windows_command_line(argv);
    std::wstring directory = widen(working_directory);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input ? inheritable(input) : nullptr;
    startup.hStdOutput = output ? inheritable(output) : nullptr;
    startup.hStdError = error ? inheritable(error) : nullptr;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write to the command line, hence the mutable buffer.
    if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        directory.empty() ? nullptr : directory.c_str(), &startup, &process)) {
        throw std::runtime_error("cannot start " + argv.front() + " (" + std::to_string(GetLastError()) + ")");
    }
    CloseHandle(process.hThread);
    return process;
}

}  // namespace tenvik::testing
