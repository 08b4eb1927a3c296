#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "platform/linux/dbus_connection.h"
#include "platform/remote_desktop/remote_desktop_session.h"
#include "platform/remote_desktop/selection_offer.h"

namespace tenvik::gnome {

using evdev::InputEvent;
using remote_desktop::RecordedMonitor;

// Mutter's own remote-desktop session, tied to a screen-cast session that
// records every monitor, on a private bus connection: what the GNOME backends
// capture, act and paste through. Input goes to Mutter directly, so no
// window needs the focus and no consent dialog appears; GNOME shows its
// screen-sharing indicator while the session lives.
class MutterSession : public remote_desktop::RemoteDesktopSession {
public:
    // Starts both sessions and waits for every monitor's first frame, then
    // primes the input (Mutter drops the first events of a new session).
    // Throws with a Chinese text saying what to do.
    MutterSession();
    ~MutterSession();
    MutterSession(const MutterSession&) = delete;
    MutterSession& operator=(const MutterSession&) = delete;

    void check_running() const override;
    void move_pointer(const RecordedMonitor& monitor, ScreenPoint stream_point) override;
    void send(const std::vector<InputEvent>& events) override;
    void scroll(int notches) override;

    // Offers the text as the clipboard's content until it is replaced or the
    // session ends; applications ask for it without any window having focus.
    // GNOME keeps a copy of it when the session ends (it reads the text at
    // once for that), so that the clipboard keeps it after the run.
    void set_clipboard_text(const std::string& text);

private:
    void open_sessions();
    void record_monitors();
    void start();
    void serve_clipboard(const std::string& mime_type, unsigned serial);
    void notify(const std::vector<dbus::Connection::Call>& calls);

    std::string remote_desktop_path_;
    std::string screen_cast_path_;
    std::atomic<bool> closed_{false};
    remote_desktop::SelectionOffer clipboard_;

    // Last, so that it goes first: its signal thread, which runs the handlers
    // above, ends before anything they touch.
    dbus::Connection bus_;
};

}  // namespace tenvik::gnome
