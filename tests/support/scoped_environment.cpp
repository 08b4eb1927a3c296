/*
 * Changes one environment variable for a scope; the old value is copied before the change, and one
 * that was unset is removed again at the end.
 */
#include "support/scoped_environment.h"

#include <cstdlib>

#include "support/environment_variable.h"

namespace tenvik::testing {

EnvironmentOverride::EnvironmentOverride(const std::string& name, const std::optional<std::string>& value)
    : name_(name) {
    if (const char* current = std::getenv(name.c_str())) previous_ = current;
    set_environment_variable(name_, value);
}

EnvironmentOverride::~EnvironmentOverride() { set_environment_variable(name_, previous_); }

}  // namespace tenvik::testing
