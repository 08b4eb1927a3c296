#pragma once

#include <string>
#include <string_view>

namespace tenvik {

// A character written as an escape: \t, \n and \r, else \xhh, \uhhhh or
// \Uhhhhhhhh by its size.
std::string escaped_code_point(char32_t code_point);

// The text with what a terminal would take as a command written as an
// escape: the C0 controls other than tab and line feed, DEL and the C1
// controls ("\x1b", "\r", "\x9b"), and each byte that is not well-formed
// UTF-8 ("\xff"). Everything else, backslashes included, stays as it is.
std::string escape_terminal_controls(std::string_view text);

}  // namespace tenvik
