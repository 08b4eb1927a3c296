#pragma once

#include <windows.h>

#include <string>

namespace tenvik::win {

// "(code): the system's own message", for failure texts.
std::string system_message(DWORD code);

// Throws std::runtime_error: `what` followed by the calling thread's last error.
[[noreturn]] void throw_last_error(const std::string& what);

}  // namespace tenvik::win
