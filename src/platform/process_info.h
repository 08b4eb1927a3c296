#pragma once

#include <string>

namespace tenvik {

// The operating system's own name: "Windows", "Darwin" or the kernel name.
std::string native_os_name();

// Full path of the running executable ("" when it cannot be determined).
std::string executable_path();

}  // namespace tenvik
