#include "platform/desktop_automation.h"

#include <mutex>

namespace tenvik {

namespace {

std::mutex facility_mutex;
std::shared_ptr<DesktopAutomation> current_facility;

}  // namespace

DesktopAutomation& desktop_automation() {
    std::lock_guard lock(facility_mutex);
    if (!current_facility) current_facility = make_native_desktop_automation();
    return *current_facility;
}

void set_desktop_automation(std::shared_ptr<DesktopAutomation> facility) {
    std::lock_guard lock(facility_mutex);
    current_facility = std::move(facility);
}

}  // namespace tenvik
