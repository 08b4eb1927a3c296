/*
 * Gives access to one shared clipboard held in a slot, whose content can be replaced while the
 * program runs.
 */
#include "platform/clipboard.h"

#include "platform/service_slot.h"

namespace tenvik {

namespace {

ServiceSlot<Clipboard, make_native_clipboard> slot;

}  // namespace

Clipboard& clipboard() { return slot.get(); }

void set_clipboard(std::shared_ptr<Clipboard> replacement) { slot.replace(std::move(replacement)); }

}  // namespace tenvik
