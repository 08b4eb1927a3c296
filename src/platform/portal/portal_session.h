#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/dbus_connection.h"
#include "platform/remote_desktop/remote_desktop_session.h"
#include "platform/remote_desktop/selection_offer.h"

namespace tenvik::portal {

// A remote-desktop session through xdg-desktop-portal, with a screen cast of
// every monitor, on a private bus connection: what the portal backends
// capture, act and paste through on a Wayland desktop that offers nothing
// better (KDE Plasma and others). Starting it shows the desktop's consent
// dialog, unless a restore token kept from an earlier run lets the portal
// skip it; the log says beforehand what is asked and why. Absolute motion
// goes to a stream in its frames' pixels.
class PortalSession : public remote_desktop::RemoteDesktopSession {
public:
    // Asks for keyboard, pointer and every monitor, waits for the answer and
    // for every monitor's first frame, then primes the input (Mutter behind
    // GNOME's portal drops the first events of a new session). Throws with a
    // Chinese text saying what to do.
    PortalSession();
    ~PortalSession();
    PortalSession(const PortalSession&) = delete;
    PortalSession& operator=(const PortalSession&) = delete;

    void check_running() const override;
    void move_pointer(const remote_desktop::RecordedMonitor& monitor, ScreenPoint stream_point) override;
    void send(const std::vector<remote_desktop::InputEvent>& events) override;
    void scroll(int notches) override;

    // Offers the text as the clipboard's content through the portal's
    // clipboard, until it is replaced or the session ends. Throws with a
    // clear text where the portal gave the session no clipboard.
    void set_clipboard_text(const std::string& text);

private:
    void create_session();
    void select_devices(unsigned remote_desktop_version);
    void select_sources();
    void request_clipboard();
    dbus::Variant start();
    void open_streams(const dbus::Variant& streams);
    void place_monitors();
    void notify(const std::vector<dbus::Connection::Call>& calls);
    void serve_clipboard(const std::string& mime_type, unsigned serial);

    std::string session_;
    bool persists_ = false;
    std::optional<std::string> restore_token_;
    // Why text cannot be pasted, while it cannot.
    std::optional<std::string> no_clipboard_;
    std::atomic<bool> closed_{false};
    remote_desktop::SelectionOffer clipboard_;

    // Last, so that it goes first: its signal thread, which runs the handlers
    // above, ends before anything they touch. Closing it ends the session.
    dbus::Connection bus_;
};

// Whether the desktop's portal sends the pointer beside the picture
// (metadata), so that the user's own moves can be seen; false when it cannot
// tell.
bool portal_reports_pointer(dbus::Connection& bus);

// Whether the desktop's portal has a clipboard for remote-desktop sessions.
bool portal_offers_clipboard();
// Why pasting text does not work where it has none.
extern const char* const kNoClipboardInterface;

}  // namespace tenvik::portal
