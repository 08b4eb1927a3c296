#pragma once

#include "platform/clipboard.h"

namespace tenvik::gnome {

// The clipboard through the remote-desktop session's selection: Mutter asks
// the session for the text whenever an application pastes, whichever window
// has the focus.
class GnomeClipboard : public Clipboard {
public:
    void set_text(const std::string& text) override;
};

}  // namespace tenvik::gnome
