#pragma once

#include <string>

namespace tenvik {

// A start-up failure, told where a user started from a desktop icon sees it:
// on standard error and in a critical message box titled "Tenvik电脑", which
// this waits for. Needs the application object.
void report_startup_failure(const std::string& text);

}  // namespace tenvik
