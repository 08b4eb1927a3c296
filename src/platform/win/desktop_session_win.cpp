/*
 * Describes the desktop session as a fixed Windows one, with "auto" as its single backend name.
 */
#include "platform/desktop_session.h"

namespace tenvik {

const DesktopSession& desktop_session() {
    static const DesktopSession windows{"Windows", false, "", "Windows（GDI截屏、SendInput输入）"};
    return windows;
}

std::vector<std::string> desktop_backend_names() { return {"auto"}; }

}  // namespace tenvik
