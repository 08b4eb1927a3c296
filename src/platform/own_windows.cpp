/*
 * Holds the process-wide window service in a ServiceSlot that is given the native factory as its
 * maker.
 */
#include "platform/own_windows.h"

#include "platform/service_slot.h"

namespace tenvik {

namespace {

ServiceSlot<OwnWindows, make_native_own_windows> slot;

}  // namespace

OwnWindows& own_windows() { return slot.get(); }

void set_own_windows_service(std::shared_ptr<OwnWindows> service) { slot.replace(std::move(service)); }

}  // namespace tenvik
