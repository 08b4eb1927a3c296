#include "platform/console_text.h"

#include <iostream>

#include "platform/os_name.h"

namespace tenvik {

std::optional<std::string> read_input_line() {
    if (input_is_console_window()) return read_console_window_line();
    // A pipe, a file or a terminal carries bytes, which are taken to be UTF-8.
    std::string line;
    if (!std::getline(std::cin, line)) return std::nullopt;
    // The whole line break goes, and only that: "\r\n" on Windows.
    if (os_name() == "Windows" && line.ends_with('\r')) line.pop_back();
    return line;
}

}  // namespace tenvik
