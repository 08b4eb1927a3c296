/*
 * Keeps the system's name in one function-local string, filled from native_os_name on first use
 * and replaceable afterwards.
 */
#include "platform/os_name.h"

#include "platform/process_info.h"

namespace tenvik {

namespace {

std::string& stored_os_name() {
    static std::string name = native_os_name();
    return name;
}

}  // namespace

const std::string& os_name() { return stored_os_name(); }

void set_os_name(const std::string& name) { stored_os_name() = name; }

}  // namespace tenvik
