/*
 * Turns desktop calls into work for one shared session, made when first needed, while remembering
 * the last pointer place itself.
 */
#include "platform/wlroots/wlroots_desktop_automation.h"

#include "platform/linux/desktop_grid.h"
#include "platform/pointer_path.h"

namespace tenvik::wlroots {

std::shared_ptr<WlrootsSession> WlrootsDesktopAutomation::session() {
    if (!session_) session_ = std::make_shared<WlrootsSession>();
    return session_;
}

RgbImage WlrootsDesktopAutomation::screenshot() { return session()->screenshot(); }

std::vector<Monitor> WlrootsDesktopAutomation::monitors() { return session()->layout().monitors(); }

ScreenPoint WlrootsDesktopAutomation::pointer_position() { return pointer_.value_or(ScreenPoint{0, 0}); }

void WlrootsDesktopAutomation::set_failsafe(bool) {}

void WlrootsDesktopAutomation::end_of_run() { session_.reset(); }

void WlrootsDesktopAutomation::move_to(double x, double y, double duration_seconds) {
    // This copy keeps the session alive for the whole move, even if session_ is reset meanwhile.
    std::shared_ptr<WlrootsSession> wlroots = session();
    const std::vector<Monitor>& monitors = wlroots->layout().monitors();
    MonitorPixel target = nearest_monitor_pixel(x, y, monitors);
    // Not knowing where the pointer is, the first move goes straight there.
    move_along_line(pointer_.value_or(target.pixel), target.pixel, duration_seconds, [&](ScreenPoint point) {
        // A straight line can cross a gap between monitors, so each point is brought to the
        // nearest monitor again. pointer_ changes only after the move went through: an exception
        // leaves the last place reached.
        MonitorPixel step = nearest_monitor_pixel(point.x, point.y, monitors);
        wlroots->move_pointer(step.monitor, step.pixel);
        pointer_ = step.pixel;
    });
}

}  // namespace tenvik::wlroots
