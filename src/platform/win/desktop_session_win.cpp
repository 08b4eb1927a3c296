#include "platform/desktop_session.h"

namespace tenvik {

const DesktopSession& desktop_session() {
    static const DesktopSession windows{"Windows", false, ""};
    return windows;
}

}  // namespace tenvik
