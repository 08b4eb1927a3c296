#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/linux/evdev_desktop_automation.h"
#include "platform/remote_desktop/remote_desktop_session.h"

namespace tenvik::remote_desktop {

// The facility on a Wayland desktop that hands out a remote-desktop session
// with screen-cast streams: screenshots are the newest frames of the streams,
// one per monitor, placed on the whole desktop in physical pixels; input goes
// through the session in the same pixels; the pointer position comes from
// the streams' cursor metadata where they carry it, else it is where the
// facility last put it. The session is opened on first use and ended by
// end_of_run.
class RemoteDesktopAutomation : public evdev::EvdevDesktopAutomation {
public:
    // `open` gives the running session, opening it when there is none;
    // `end` ends it.
    RemoteDesktopAutomation(std::function<std::shared_ptr<RemoteDesktopSession>()> open, std::function<void()> end)
        : open_(std::move(open)), end_(std::move(end)) {}

    RgbImage screenshot() override;
    std::vector<Monitor> monitors() override;
    ScreenPoint pointer_position() override;

    void move_to(double x, double y, double duration_seconds) override;

    void set_failsafe(bool enabled) override;
    void end_of_run() override;

protected:
    std::shared_ptr<evdev::EventSink> sink_to_act() override { return session_to_act(); }
    // Letting go is no new action: the fail-safe must not keep a button or
    // key held.
    std::shared_ptr<evdev::EventSink> sink_to_let_go() override { return open_(); }

private:
    // The running session, after the fail-safe check when it is on.
    std::shared_ptr<RemoteDesktopSession> session_to_act();
    ScreenPoint pointer_on(const RemoteDesktopSession& session);

    // The facility's own last move, until the streams' metadata has shown it:
    // the metadata reports a move a frame or more later, and on a busy
    // desktop the reports of its intermediate points may still be on their
    // way when it ends.
    struct OwnMove {
        ScreenPoint target;
        std::chrono::steady_clock::time_point ended;
        bool shown = false;
    };

    std::function<std::shared_ptr<RemoteDesktopSession>()> open_;
    std::function<void()> end_;
    std::atomic<bool> failsafe_{false};
    std::optional<OwnMove> own_move_;
};

}  // namespace tenvik::remote_desktop
