#include "platform/wlroots/wlroots_clipboard.h"

namespace tenvik::wlroots {

void WlrootsClipboard::set_text(const std::string& text) {
    std::lock_guard lock(mutex_);
    // A compositor that restarted needs a new connection.
    if (!server_ || server_->broken()) {
        server_.reset();
        server_ = std::make_unique<SelectionServer>();
    }
    server_->offer(text);
}

}  // namespace tenvik::wlroots
