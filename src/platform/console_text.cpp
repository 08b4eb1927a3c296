#include "platform/console_text.h"

#include <iostream>

namespace tenvik {

std::optional<std::string> read_input_line() {
    if (input_is_console_window()) return read_console_window_line();
    // A pipe, a file or a terminal carries bytes, which are taken to be UTF-8.
    std::string line;
    if (!std::getline(std::cin, line)) return std::nullopt;
    if (line.ends_with('\r')) line.pop_back();
    return line;
}

}  // namespace tenvik
