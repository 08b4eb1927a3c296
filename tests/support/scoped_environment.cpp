#include "support/scoped_environment.h"

#include <stdlib.h>

namespace tenvik::testing {

namespace {

void set_or_remove(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
        setenv(name.c_str(), value->c_str(), 1);
    } else {
        unsetenv(name.c_str());
    }
}

}  // namespace

EnvironmentOverride::EnvironmentOverride(const std::string& name, const std::optional<std::string>& value)
    : name_(name) {
    if (const char* current = getenv(name.c_str())) previous_ = current;
    set_or_remove(name_, value);
}

EnvironmentOverride::~EnvironmentOverride() { set_or_remove(name_, previous_); }

}  // namespace tenvik::testing
