/*
 * Describes macOS as one fixed desktop session with "auto" as its single backend name.
 */
#include "platform/desktop_session.h"

namespace tenvik {

const DesktopSession& desktop_session() {
    static const DesktopSession macos{"macOS", false, "", "macOS"};
    return macos;
}

std::vector<std::string> desktop_backend_names() { return {"auto"}; }

}  // namespace tenvik
