#pragma once

#include <memory>
#include <mutex>

#include "platform/clipboard.h"
#include "platform/wlroots/selection_server.h"

namespace tenvik::wlroots {

// The clipboard on a wlroots compositor's desktop, through its data control
// protocol: no window and no focus needed. The text stays on offer after the
// run, until another program sets the clipboard or this one ends.
class WlrootsClipboard : public Clipboard {
public:
    void set_text(const std::string& text) override;

private:
    std::mutex mutex_;
    std::unique_ptr<SelectionServer> server_;
};

}  // namespace tenvik::wlroots
