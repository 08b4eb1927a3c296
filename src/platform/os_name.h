#pragma once

#include <string>

namespace tenvik {

// "Windows", "Darwin" or the kernel name (for instance "Linux"), determined once.
const std::string& os_name();

// Lets tests run the Windows and macOS branches on any system.
void set_os_name(const std::string& name);

}  // namespace tenvik
