#pragma once

#include <string>

namespace tenvik {

// The operating system's own name: "Windows", "Darwin" or the kernel name.
std::string native_os_name();

// This process's id.
long long current_process_id();

// Full path of the running executable ("" when it cannot be determined).
std::string executable_path();

// Makes screenshot pixels and pointer coordinates one grid on scaled
// displays: declares the process DPI aware per monitor where the system asks
// programs to, and on Windows clears Qt's scaling variables so that window
// geometry stays in device pixels. Called first in every program, before any
// window exists.
void declare_dpi_awareness();

}  // namespace tenvik
