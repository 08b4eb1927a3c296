/*
 * Hands the offered text to programs that paste it and lets an ending session wait until it has
 * been read. offer() stores the text, serve() writes it into the desktop's pipe and marks it read,
 * and wait_for_copy() sleeps on that mark; mutex_ guards the state they share.
 */
#include "platform/remote_desktop/selection_offer.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <stdexcept>

#include "common/log_print.h"
#include "platform/linux/descriptor_write.h"

namespace tenvik::remote_desktop {

namespace {

constexpr auto kCopyWait = std::chrono::seconds(2);
constexpr auto kReadSettle = std::chrono::milliseconds(300);

const char* const kTextTypes[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain"};

}  // namespace

GVariant* SelectionOffer::mime_types() {
    GVariantBuilder types;
    g_variant_builder_init(&types, G_VARIANT_TYPE("as"));
    for (const char* type : kTextTypes) g_variant_builder_add(&types, "s", type);
    return g_variant_builder_end(&types);
}

void SelectionOffer::offer(const std::string& text) {
    std::lock_guard lock(mutex_);
    text_ = text;
    // Each new text starts unread, even if the one before it was already fetched.
    text_read_ = false;
}

void SelectionOffer::serve(const std::string& mime_type, const std::function<int()>& open_pipe,
                           const std::function<void(bool)>& done, const std::function<bool()>& ending) {
    std::optional<std::string> text;
    {
        // Works on a copy, so that a slow reader of the pipe does not keep offer() waiting for the
        // lock.
        std::lock_guard lock(mutex_);
        text = text_;
    }
    bool offered = std::find(std::begin(kTextTypes), std::end(kTextTypes), mime_type) != std::end(kTextTypes);
    bool served = false;
    try {
        if (text && offered) {
            int fd = open_pipe();
            try {
                write_all(fd, text->data(), text->size());
            } catch (...) {
                ::close(fd);
                throw;
            }
            ::close(fd);
            served = true;
        }
        // With no text or a type not in the list, no pipe is opened and the desktop is told false.
        done(served);
        if (served) {
            std::lock_guard lock(mutex_);
            // If offer() replaced the text during the write, the newer one stays unread.
            text_read_ = text_ == text;
            read_.notify_all();
        }
    } catch (const std::exception& e) {
        // Nobody waits for this on our side: the paste in the other program comes out empty.
        if (!ending()) log_print("剪贴板内容没能交给粘贴它的程序:", e.what());
    }
}

void SelectionOffer::wait_for_copy(const std::function<bool()>& ending) {
    std::unique_lock lock(mutex_);
    // Returns at once when nothing was offered. `ending` runs with mutex_ held, so it must not
    // call back into this object.
    read_.wait_for(lock, kCopyWait, [&] { return !text_ || text_read_ || ending(); });
    // The desktop may still be reading the pipe when the transfer is done.
    if (text_ && text_read_ && !ending()) read_.wait_for(lock, kReadSettle, [&] { return ending(); });
}

}  // namespace tenvik::remote_desktop
