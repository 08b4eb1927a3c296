#include <stdlib.h>

#include "platform/win/utf16.h"
#include "support/environment_variable.h"

namespace tenvik::testing {

// The wide environment holds every name as it is; the narrow one only what
// the code page can spell.
std::optional<std::string> environment_variable(const std::string& name) {
    const wchar_t* value = _wgetenv(widen(name).c_str());
    if (value == nullptr) return std::nullopt;
    return narrow(value);
}

// _wputenv_s keeps the C runtime's copies, which getenv reads, in step with
// the process environment that child processes inherit; an empty value removes.
void set_environment_variable(const std::string& name, const std::optional<std::string>& value) {
    _wputenv_s(widen(name).c_str(), value ? widen(*value).c_str() : L"");
}

}  // namespace tenvik::testing
