/*
 * Hands out the one process-wide service object from a single slot, which is given the backend
 * factory and accepts replacements.
 */
#include "platform/window_services.h"

#include "platform/service_slot.h"

namespace tenvik {

namespace {

ServiceSlot<WindowServices, make_native_window_services> slot;

}  // namespace

WindowServices& window_services() { return slot.get(); }

void set_window_services(std::shared_ptr<WindowServices> replacement) { slot.replace(std::move(replacement)); }

}  // namespace tenvik
