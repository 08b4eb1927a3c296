#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace tenvik::testing {

// Answers the consent dialog of xdg-desktop-portal's GNOME backend on a
// GnomeSession with the portal (1920 x 1080, scale 1) as a user would: once
// the dialog covers the middle of the screen, it turns on "Allow remote
// interaction" and presses "Share", with clicks sent through a second
// remote-desktop session of Mutter's own. `log` tells what the program under
// test has logged so far; what it said by the time the dialog showed is kept.
class PortalDialogAnswerer {
public:
    explicit PortalDialogAnswerer(std::function<std::string()> log);
    ~PortalDialogAnswerer();
    PortalDialogAnswerer(const PortalDialogAnswerer&) = delete;
    PortalDialogAnswerer& operator=(const PortalDialogAnswerer&) = delete;

    // Waits until it is done; whether the dialog showed (within 60 seconds).
    bool finish();
    // The log when the dialog showed.
    const std::string& log_at_dialog() const { return log_at_dialog_; }

private:
    std::function<std::string()> log_;
    std::atomic<bool> shown_{false};
    std::string log_at_dialog_;
    std::thread thread_;
};

}  // namespace tenvik::testing
