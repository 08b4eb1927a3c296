#include "platform/remote_desktop/remote_desktop_automation.h"

#include <chrono>

#include "platform/failsafe.h"
#include "platform/linux/desktop_grid.h"
#include "platform/pointer_path.h"

namespace tenvik::remote_desktop {

namespace {

// A desktop shows a move in the cursor metadata of the next frame.
constexpr auto kCursorReportWait = std::chrono::milliseconds(500);
// How long reports that differ from the facility's own last move count as
// that move's echoes rather than as someone else's hand.
constexpr auto kEchoWindow = std::chrono::seconds(2);

std::vector<Monitor> monitors_of(const RemoteDesktopSession& session) {
    std::vector<Monitor> monitors;
    for (const RecordedMonitor& recorded : session.monitors()) monitors.push_back(recorded.monitor);
    return monitors;
}

}  // namespace

RgbImage RemoteDesktopAutomation::screenshot() {
    std::shared_ptr<RemoteDesktopSession> session = open_();
    session->check_running();
    RgbImage image{session->width(), session->height(),
                   std::vector<unsigned char>(static_cast<std::size_t>(session->width()) * session->height() * 3)};
    for (const RecordedMonitor& monitor : session->monitors()) {
        monitor.video->copy_newest_frame(image, monitor.monitor.area.left, monitor.monitor.area.top,
                                         std::chrono::seconds(5));
    }
    return image;
}

std::vector<Monitor> RemoteDesktopAutomation::monitors() { return monitors_of(*open_()); }

ScreenPoint RemoteDesktopAutomation::pointer_on(const RemoteDesktopSession& session) {
    std::optional<ScreenPoint> reported;
    if (std::optional<RemoteDesktopSession::ReportedPointer> pointer = session.reported_pointer()) {
        const ScreenRect& area = pointer->monitor->monitor.area;
        reported = ScreenPoint{pointer->on_stream.x + area.left, pointer->on_stream.y + area.top};
    }
    // Until the run moves the pointer, the session's priming motion is the
    // last move this program made.
    if (!own_move_) own_move_ = OwnMove{session.priming_motion().target, session.priming_motion().at, false};
    if (reported == own_move_->target) own_move_->shown = true;
    if (!own_move_->shown && std::chrono::steady_clock::now() - own_move_->ended < kEchoWindow)
        return own_move_->target;
    // Hidden, or not reported yet: where the program's own last move put it.
    return reported.value_or(own_move_->target);
}

ScreenPoint RemoteDesktopAutomation::pointer_position() { return pointer_on(*open_()); }

void RemoteDesktopAutomation::set_failsafe(bool enabled) { failsafe_ = enabled; }

void RemoteDesktopAutomation::end_of_run() {
    own_move_.reset();
    end_();
}

std::shared_ptr<RemoteDesktopSession> RemoteDesktopAutomation::session_to_act() {
    std::shared_ptr<RemoteDesktopSession> session = open_();
    session->check_running();
    if (failsafe_) {
        std::optional<ScreenPoint> own = own_move_ ? std::optional(own_move_->target) : std::nullopt;
        check_failsafe(pointer_on(*session), session->width(), session->height(), own);
    }
    return session;
}

void RemoteDesktopAutomation::move_to(double x, double y, double duration_seconds) {
    std::shared_ptr<RemoteDesktopSession> session = session_to_act();
    std::vector<Monitor> monitors = monitors_of(*session);
    MonitorPixel target = nearest_monitor_pixel(x, y, monitors);
    move_along_line(pointer_on(*session), target.pixel, duration_seconds, [&](ScreenPoint point) {
        MonitorPixel step = nearest_monitor_pixel(point.x, point.y, monitors);
        const RecordedMonitor& on = session->monitors()[step.monitor];
        session->move_pointer(on, {step.pixel.x - on.monitor.area.left, step.pixel.y - on.monitor.area.top});
    });
    // Usually the metadata shows the move at once: then the pointer read back
    // afterwards is what the system says, as on X11.
    const RecordedMonitor& on = session->monitors()[target.monitor];
    ScreenPoint expected{target.pixel.x - on.monitor.area.left, target.pixel.y - on.monitor.area.top};
    bool shown = on.video->wait_for_cursor(
        [&](const pipewire::StreamCursor& cursor) { return cursor.on_stream && cursor.position == expected; },
        kCursorReportWait);
    own_move_ = OwnMove{target.pixel, std::chrono::steady_clock::now(), shown};
}

}  // namespace tenvik::remote_desktop
