#include "platform/process_info.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <climits>

#ifdef __APPLE__
#include <mach-o/dyld.h>
#endif

namespace tenvik {

std::string native_os_name() {
    struct utsname names {};
    if (uname(&names) != 0) return "";
    return names.sysname;
}

long long current_process_id() { return ::getpid(); }

std::string executable_path() {
#ifdef __APPLE__
    char buffer[PATH_MAX];
    uint32_t size = sizeof buffer;
    if (_NSGetExecutablePath(buffer, &size) != 0) return "";
    return buffer;
#else
    char buffer[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length < 0) return "";
    return std::string(buffer, static_cast<std::size_t>(length));
#endif
}

// X11 and macOS need no declaration: X11 has one pixel grid, and the macOS
// backend scales its screenshots to points itself.
void declare_dpi_awareness() {}

}  // namespace tenvik
