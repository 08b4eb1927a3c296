#include "platform/portal/portal_clipboard.h"

#include "platform/linux/linux_desktop.h"
#include "platform/portal/shared_portal_session.h"
#include "platform/unavailable_clipboard.h"
#include "platform/wlroots/wlroots_clipboard.h"

namespace tenvik::portal {

void PortalClipboard::set_text(const std::string& text) { shared_portal_session()->set_clipboard_text(text); }

std::shared_ptr<Clipboard> make_portal_clipboard() {
    if (portal_offers_clipboard()) return std::make_shared<PortalClipboard>();
    // Older portals have no clipboard, but the compositor may hand it out itself.
    if (compositor_offers_data_control()) return std::make_shared<wlroots::WlrootsClipboard>();
    return std::make_shared<UnavailableClipboard>(kNoClipboardInterface);
}

}  // namespace tenvik::portal
