#pragma once

#include <optional>
#include <string>

namespace tenvik::testing {

// The variable's value as UTF-8; nullopt when it is not set.
std::optional<std::string> environment_variable(const std::string& name);

// Sets the variable for this process, or removes it with nullopt.
void set_environment_variable(const std::string& name, const std::optional<std::string>& value);

}  // namespace tenvik::testing
