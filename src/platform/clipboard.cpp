#include "platform/clipboard.h"

#include <mutex>

namespace tenvik {

namespace {

std::mutex clipboard_mutex;
std::shared_ptr<Clipboard> current_clipboard;

}  // namespace

Clipboard& clipboard() {
    std::lock_guard lock(clipboard_mutex);
    if (!current_clipboard) current_clipboard = make_native_clipboard();
    return *current_clipboard;
}

void set_clipboard(std::shared_ptr<Clipboard> replacement) {
    std::lock_guard lock(clipboard_mutex);
    current_clipboard = std::move(replacement);
}

}  // namespace tenvik
