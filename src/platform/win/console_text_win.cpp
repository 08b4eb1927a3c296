#include <windows.h>

#include <cstdlib>

#include "platform/console_text.h"
#include "platform/win/utf16.h"

namespace tenvik {

namespace {

UINT g_original_output_code_page = 0;

void restore_output_code_page() { SetConsoleOutputCP(g_original_output_code_page); }

HANDLE console_input() {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    return input != nullptr && input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode) ? input : nullptr;
}

}  // namespace

bool input_is_terminal() { return console_input() != nullptr; }

void use_utf8_console() {
    // The code page belongs to the console, which outlives the program.
    UINT current = GetConsoleOutputCP();
    if (current == 0 || current == CP_UTF8 || g_original_output_code_page != 0) return;
    if (!SetConsoleOutputCP(CP_UTF8)) return;
    g_original_output_code_page = current;
    std::atexit(restore_output_code_page);
}

bool input_is_console_window() { return console_input() != nullptr; }

std::optional<std::string> read_console_window_line() {
    // The console's byte form of the line would be in its code page (GBK on
    // a Chinese system); its UTF-16 form is what was typed.
    HANDLE input = console_input();
    std::wstring line;
    wchar_t buffer[512];
    while (line.empty() || line.back() != L'\n') {
        DWORD count = 0;
        if (!ReadConsoleW(input, buffer, static_cast<DWORD>(std::size(buffer)), &count, nullptr) || count == 0) break;
        line.append(buffer, count);
    }
    // Ctrl+Z at the start of a line ends console input, as it does for the C library.
    if (line.empty() || line.front() == L'\x1a') return std::nullopt;
    while (!line.empty() && (line.back() == L'\n' || line.back() == L'\r')) line.pop_back();
    return narrow(line.c_str(), line.size());
}

}  // namespace tenvik
