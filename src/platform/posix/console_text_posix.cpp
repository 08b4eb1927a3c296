#include "platform/console_text.h"

#include <unistd.h>

namespace tenvik {

// A terminal here passes on the bytes typed, in the user's (UTF-8) locale.
void use_utf8_console() {}

bool input_is_terminal() { return isatty(STDIN_FILENO) == 1; }

bool input_is_console_window() { return false; }

std::optional<std::string> read_console_window_line() { return std::nullopt; }

}  // namespace tenvik
