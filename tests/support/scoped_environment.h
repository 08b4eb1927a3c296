#pragma once

#include <optional>
#include <string>

namespace tenvik::testing {

// Sets (or, with nullopt, removes) an environment variable until the end of the scope.
class EnvironmentOverride {
public:
    EnvironmentOverride(const std::string& name, const std::optional<std::string>& value);
    ~EnvironmentOverride();
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

}  // namespace tenvik::testing
