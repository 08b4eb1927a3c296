#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/desktop_automation.h"
#include "platform/remote_desktop/remote_desktop_session.h"

namespace tenvik::remote_desktop {

// The facility on a Wayland desktop that hands out a remote-desktop session
// with screen-cast streams: screenshots are the newest frames of the streams,
// one per monitor, placed on the whole desktop in physical pixels; input goes
// through the session in the same pixels; the pointer position comes from
// the streams' cursor metadata where they carry it, else it is where the
// facility last put it. The session is opened on first use and ended by
// end_of_run.
class RemoteDesktopAutomation : public DesktopAutomation {
public:
    // `open` gives the running session, opening it when there is none;
    // `end` ends it.
    RemoteDesktopAutomation(std::function<std::shared_ptr<RemoteDesktopSession>()> open, std::function<void()> end)
        : open_(std::move(open)), end_(std::move(end)) {}

    RgbImage screenshot() override;
    std::vector<Monitor> monitors() override;
    ScreenPoint pointer_position() override;

    void move_to(double x, double y, double duration_seconds) override;
    void click() override;
    void double_click() override;
    void right_click() override;
    void mouse_down() override;
    void mouse_up() override;
    void scroll(int amount) override;
    void drag_to(double x, double y, double duration_seconds) override;

    void key_down(const std::string& key) override;
    void key_up(const std::string& key) override;
    void press(const std::string& key) override;
    void hotkey(const std::vector<std::string>& keys) override;
    // Every key has its place on the keyboard: only a name that is no key fails.
    void check_keys(const std::vector<std::string>& keys) override;

    void set_failsafe(bool enabled) override;
    void end_of_run() override;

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
