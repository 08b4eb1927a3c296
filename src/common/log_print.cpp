/*
 * Escapes a line, writes it to std::cout and flushes, so that it shows without delay.
 */
#include "common/log_print.h"

#include <iostream>

#include "common/character_escapes.h"

namespace tenvik {

void write_line(const std::string& line) {
    std::string shown = escape_terminal_controls(line);
    std::cout.write(shown.data(), static_cast<std::streamsize>(shown.size()));
    std::cout.flush();
}

}  // namespace tenvik
