/*
 * Gives access to one shared desktop automation facility held in a slot, whose content can be
 * replaced while the program runs.
 */
#include "platform/desktop_automation.h"

#include "platform/service_slot.h"

namespace tenvik {

namespace {

ServiceSlot<DesktopAutomation, make_native_desktop_automation> slot;

}  // namespace

DesktopAutomation& desktop_automation() { return slot.get(); }

void set_desktop_automation(std::shared_ptr<DesktopAutomation> replacement) { slot.replace(std::move(replacement)); }

}  // namespace tenvik
