#include "platform/desktop_session.h"

namespace tenvik {

const DesktopSession& desktop_session() {
    static const DesktopSession macos{"macOS", false, ""};
    return macos;
}

}  // namespace tenvik
