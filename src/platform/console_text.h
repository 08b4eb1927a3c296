#pragma once

#include <optional>
#include <string>

namespace tenvik {

// Makes a console window show the program's UTF-8 output as such, where the
// console has a code page of its own (Windows); its earlier code page comes
// back when the program ends. Elsewhere the terminal is left as it is.
void use_utf8_console();

// One line from standard input as UTF-8, without the line break that ends
// it ("\r\n" on Windows, "\n" elsewhere); nothing at the end of the input. Typed into a Windows console,
// the line is read as the characters typed, whatever the console's code page.
std::optional<std::string> read_input_line();

// Whether someone can type at standard input: a terminal or a console
// window, not a pipe, a file or nothing.
bool input_is_terminal();

// Backend: whether standard input is a console window whose characters are
// read as such, and one line read from it in UTF-8 (nothing at its end).
bool input_is_console_window();
std::optional<std::string> read_console_window_line();

}  // namespace tenvik
