/*
 * Reads and changes the process's environment, with nullopt standing for an unset variable in both
 * directions, so a value read can be handed back later to restore it. An empty string is a set
 * variable.
 */
#include <stdlib.h>

#include "support/environment_variable.h"

namespace tenvik::testing {

std::optional<std::string> environment_variable(const std::string& name) {
    const char* value = ::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

void set_environment_variable(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
}

}  // namespace tenvik::testing
