#pragma once

#include <memory>

#include "platform/clipboard.h"

namespace tenvik::portal {

// The clipboard through the portal's remote-desktop session: the portal asks
// the session for the text whenever an application pastes.
class PortalClipboard : public Clipboard {
public:
    void set_text(const std::string& text) override;
};

// The clipboard a portal desktop gets: the portal's own where it has one,
// else the compositor's data control where it offers that, else one that
// fails saying why pasting text does not work there.
std::shared_ptr<Clipboard> make_portal_clipboard();

}  // namespace tenvik::portal
