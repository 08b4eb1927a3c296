#include "platform/wlroots/wlroots_desktop_automation.h"

#include <cmath>

#include "platform/linux/desktop_grid.h"
#include "platform/linux/evdev_events.h"
#include "platform/pointer_path.h"

namespace tenvik::wlroots {

namespace {

constexpr int kWheelUnitsPerNotch = 120;

}  // namespace

WlrootsSession& WlrootsDesktopAutomation::session() {
    if (!session_) session_ = std::make_unique<WlrootsSession>();
    return *session_;
}

RgbImage WlrootsDesktopAutomation::screenshot() { return session().screenshot(); }

std::vector<Monitor> WlrootsDesktopAutomation::monitors() { return session().layout().monitors(); }

ScreenPoint WlrootsDesktopAutomation::pointer_position() { return pointer_.value_or(ScreenPoint{0, 0}); }

void WlrootsDesktopAutomation::set_failsafe(bool) {}

void WlrootsDesktopAutomation::end_of_run() { session_.reset(); }

void WlrootsDesktopAutomation::move_to(double x, double y, double duration_seconds) {
    WlrootsSession& wlroots = session();
    const std::vector<Monitor>& monitors = wlroots.layout().monitors();
    MonitorPixel target = nearest_monitor_pixel(x, y, monitors);
    // Not knowing where the pointer is, the first move goes straight there.
    move_along_line(pointer_.value_or(target.pixel), target.pixel, duration_seconds, [&](ScreenPoint point) {
        MonitorPixel step = nearest_monitor_pixel(point.x, point.y, monitors);
        wlroots.move_pointer(step.monitor, step.pixel);
        pointer_ = step.pixel;
    });
}

void WlrootsDesktopAutomation::click() { session().send(evdev::clicks(evdev::kLeftButton, 1)); }

void WlrootsDesktopAutomation::double_click() { session().send(evdev::clicks(evdev::kLeftButton, 2)); }

void WlrootsDesktopAutomation::right_click() { session().send(evdev::clicks(evdev::kRightButton, 1)); }

void WlrootsDesktopAutomation::mouse_down() {
    session().send({{evdev::InputEvent::Kind::button, evdev::kLeftButton, true}});
}

void WlrootsDesktopAutomation::mouse_up() {
    session().send({{evdev::InputEvent::Kind::button, evdev::kLeftButton, false}});
}

void WlrootsDesktopAutomation::scroll(int amount) {
    long notches = std::lround(static_cast<double>(amount) / kWheelUnitsPerNotch);
    // The kernel counts a notch towards the user (down) as positive.
    session().scroll(static_cast<int>(-notches));
}

void WlrootsDesktopAutomation::drag_to(double x, double y, double duration_seconds) {
    hold_button_over([&] { mouse_down(); }, [&] { move_to(x, y, duration_seconds); }, [&] { mouse_up(); });
}

void WlrootsDesktopAutomation::key_down(const std::string& key) { session().send(evdev::key_events(key, true)); }

void WlrootsDesktopAutomation::key_up(const std::string& key) { session().send(evdev::key_events(key, false)); }

void WlrootsDesktopAutomation::press(const std::string& key) { hotkey({key}); }

void WlrootsDesktopAutomation::check_keys(const std::vector<std::string>& keys) { evdev::chord_events(keys); }

void WlrootsDesktopAutomation::hotkey(const std::vector<std::string>& keys) {
    std::vector<evdev::InputEvent> events = evdev::chord_events(keys);
    session().send(events);
}

}  // namespace tenvik::wlroots
