#pragma once

#include <gio/gio.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace tenvik::remote_desktop {

// Text offered as the clipboard's content through a remote-desktop session's
// selection: the desktop asks the session for it whenever an application
// pastes, whichever window has the focus.
class SelectionOffer {
public:
    // The text types offered, as an "as" value (floating).
    static GVariant* mime_types();

    // The text to hand over from now on.
    void offer(const std::string& text);

    // Answers the desktop's request for the text as `mime_type`, on the bus's
    // signal thread: `open_pipe` asks the desktop for the pipe to write into
    // (an fd, taken over), `done` tells it whether the text went. Nobody on
    // our side waits for this, so a failure is logged unless `ending` says
    // the session is going anyway.
    void serve(const std::string& mime_type, const std::function<int()>& open_pipe,
               const std::function<void(bool served)>& done, const std::function<bool()>& ending);

    // For a session that ends: a desktop may copy the text as soon as it is
    // offered (GNOME does, to keep it after the session), so this waits a
    // moment until the newest text offered has been read once, or `ending`
    // says nobody will read it.
    void wait_for_copy(const std::function<bool()>& ending);

private:
    std::mutex mutex_;
    std::condition_variable read_;
    std::optional<std::string> text_;  // guarded by mutex_
    bool text_read_ = false;           // guarded by mutex_
};

}  // namespace tenvik::remote_desktop
