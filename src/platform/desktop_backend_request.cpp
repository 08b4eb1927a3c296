/*
 * Holds the one backend name asked for, "auto" until a request passes the check against the names
 * this system knows; nothing here opens or selects a backend.
 */
#include <algorithm>
#include <stdexcept>

#include "platform/desktop_session.h"

namespace tenvik {

namespace {

std::string& requested() {
    static std::string name = "auto";
    return name;
}

}  // namespace

std::string desktop_backend_text(const DesktopSession& session) {
    return session.name + "，后端: " + session.backend;
}

void request_desktop_backend(const std::string& name) {
    std::vector<std::string> known = desktop_backend_names();
    // The match is exact, and the name is stored only after it, so a refused request leaves the
    // earlier choice in force.
    if (std::find(known.begin(), known.end(), name) == known.end()) {
        std::string listed;
        for (const std::string& each : known) listed += (listed.empty() ? "" : "、") + each;
        throw std::runtime_error("配置文件的 execution_config.desktop_backend 在这个系统上只能是 " + listed +
                                    " 之一，当前为 \"" + name + "\"");
    }
    requested() = name;
}

const std::string& requested_desktop_backend() { return requested(); }

}  // namespace tenvik
