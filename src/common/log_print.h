#pragma once

#include <concepts>
#include <string>
#include <string_view>

#include "common/json.h"
#include "common/number_format.h"
#include "common/text_form.h"

namespace tenvik {

inline std::string to_message_part(std::string_view text) { return std::string(text); }
inline std::string to_message_part(const char* text) { return text; }
inline std::string to_message_part(const std::string& text) { return text; }
inline std::string to_message_part(const Json& value) { return format_value(value); }
inline std::string to_message_part(bool value) { return value ? "True" : "False"; }
inline std::string to_message_part(std::floating_point auto value) { return format_real(static_cast<double>(value)); }
template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
std::string to_message_part(T value) {
    return std::to_string(value);
}

// Writes one complete line to the current standard output in a single piece,
// with what a terminal would take as a command written as an escape
// (escape_terminal_controls): a model's or a server's text in a message is
// shown, never acted on by the user's terminal.
void write_line(const std::string& line);

// The arguments joined by single blanks and a line feed, like a plain print,
// control characters escaped as write_line says.
template <typename... Args>
void log_print(const Args&... args) {
    std::string line;
    ((line += to_message_part(args), line += ' '), ...);
    if constexpr (sizeof...(Args) > 0) line.pop_back();
    line += '\n';
    write_line(line);
}

}  // namespace tenvik
