#include "platform/portal/portal_clipboard.h"

#include "platform/portal/shared_portal_session.h"
#include "platform/unavailable_clipboard.h"

namespace tenvik::portal {

void PortalClipboard::set_text(const std::string& text) { shared_portal_session()->set_clipboard_text(text); }

std::shared_ptr<Clipboard> make_portal_clipboard() {
    if (portal_offers_clipboard()) return std::make_shared<PortalClipboard>();
    return std::make_shared<UnavailableClipboard>(kNoClipboardInterface);
}

}  // namespace tenvik::portal
