#pragma once

#include <optional>
#include <string>

namespace tenvik::testing {

// Sets the variable for this process, or removes it with nullopt.
void set_environment_variable(const std::string& name, const std::optional<std::string>& value);

}  // namespace tenvik::testing
