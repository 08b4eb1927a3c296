#include <stdlib.h>

#include "support/environment_variable.h"

namespace tenvik::testing {

// _putenv_s keeps the C runtime's copy, which getenv reads, in step with the
// process environment that child processes inherit; an empty value removes.
void set_environment_variable(const std::string& name, const std::optional<std::string>& value) {
    _putenv_s(name.c_str(), value ? value->c_str() : "");
}

}  // namespace tenvik::testing
