#include "platform/linux/remote_desktop_automation.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/failsafe.h"
#include "platform/linux/evdev_keys.h"
#include "platform/pointer_path.h"

namespace tenvik::screencast {

namespace {

constexpr int kWheelUnitsPerNotch = 120;
// A desktop shows a move in the cursor metadata of the next frame.
constexpr auto kCursorReportWait = std::chrono::milliseconds(500);
// How long reports that differ from the facility's own last move count as
// that move's echoes rather than as someone else's hand.
constexpr auto kEchoWindow = std::chrono::seconds(2);

double distance_to(const ScreenRect& area, double x, double y) {
    double dx = std::max({area.left - x, 0.0, x - (area.left + area.width - 1)});
    double dy = std::max({area.top - y, 0.0, y - (area.top + area.height - 1)});
    return std::hypot(dx, dy);
}

using Kind = InputEvent::Kind;

// A button's click, `count` times over.
std::vector<InputEvent> clicks(unsigned button, int count) {
    std::vector<InputEvent> events;
    for (int i = 0; i < count; ++i) {
        events.push_back({Kind::button, button, true});
        events.push_back({Kind::button, button, false});
    }
    return events;
}

// A key going down or up; a shifted one holds Shift around it.
void add_key(std::vector<InputEvent>& events, const evdev::KeyStroke& stroke, bool down) {
    if (down && stroke.shifted) events.push_back({Kind::key, evdev::kLeftShift, true});
    events.push_back({Kind::key, stroke.code, down});
    if (!down && stroke.shifted) events.push_back({Kind::key, evdev::kLeftShift, false});
}

std::vector<InputEvent> key_events(const std::string& key, bool down) {
    std::vector<InputEvent> events;
    add_key(events, evdev::key_stroke_for_name(key), down);
    return events;
}

std::vector<Monitor> monitors_of(const RemoteDesktopSession& session) {
    std::vector<Monitor> monitors;
    for (const RecordedMonitor& recorded : session.monitors()) monitors.push_back(recorded.monitor);
    return monitors;
}

}  // namespace

MonitorPixel nearest_monitor_pixel(double x, double y, const std::vector<Monitor>& monitors) {
    if (!std::isfinite(x) || !std::isfinite(y)) throw std::invalid_argument("鼠标目标坐标不是有限的数字");
    MonitorPixel nearest;
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        double distance = distance_to(monitors[i].area, x, y);
        if (distance < best) best = distance, nearest.monitor = i;
    }
    const ScreenRect& area = monitors.at(nearest.monitor).area;
    ScreenPoint inside = nearest_screen_pixel(x - area.left, y - area.top, area.width, area.height);
    nearest.pixel = {inside.x + area.left, inside.y + area.top};
    return nearest;
}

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

void RemoteDesktopAutomation::click() { session_to_act()->send(clicks(evdev::kLeftButton, 1)); }

void RemoteDesktopAutomation::double_click() { session_to_act()->send(clicks(evdev::kLeftButton, 2)); }

void RemoteDesktopAutomation::right_click() { session_to_act()->send(clicks(evdev::kRightButton, 1)); }

void RemoteDesktopAutomation::mouse_down() { session_to_act()->send({{Kind::button, evdev::kLeftButton, true}}); }

// Letting go is no new action: the fail-safe must not keep a button or key held.
void RemoteDesktopAutomation::mouse_up() { open_()->send({{Kind::button, evdev::kLeftButton, false}}); }

void RemoteDesktopAutomation::scroll(int amount) {
    long notches = std::lround(static_cast<double>(amount) / kWheelUnitsPerNotch);
    // The kernel counts a notch towards the user (down) as positive.
    session_to_act()->scroll(static_cast<int>(-notches));
}

void RemoteDesktopAutomation::drag_to(double x, double y, double duration_seconds) {
    mouse_down();
    try {
        move_to(x, y, duration_seconds);
    } catch (...) {
        mouse_up();
        throw;
    }
    mouse_up();
}

void RemoteDesktopAutomation::key_down(const std::string& key) { session_to_act()->send(key_events(key, true)); }

void RemoteDesktopAutomation::key_up(const std::string& key) { open_()->send(key_events(key, false)); }

void RemoteDesktopAutomation::press(const std::string& key) { hotkey({key}); }

namespace {

std::vector<evdev::KeyStroke> strokes_of(const std::vector<std::string>& keys) {
    std::vector<evdev::KeyStroke> strokes;
    for (const std::string& key : keys) strokes.push_back(evdev::key_stroke_for_name(key));
    return strokes;
}

}  // namespace

void RemoteDesktopAutomation::check_keys(const std::vector<std::string>& keys) { strokes_of(keys); }

// Every name is resolved before the first key goes down, so that an unknown
// name leaves no key held; the keys go down in order and up in reverse.
void RemoteDesktopAutomation::hotkey(const std::vector<std::string>& keys) {
    std::vector<evdev::KeyStroke> strokes = strokes_of(keys);
    std::vector<InputEvent> events;
    for (const evdev::KeyStroke& stroke : strokes) add_key(events, stroke, true);
    for (auto stroke = strokes.rbegin(); stroke != strokes.rend(); ++stroke) add_key(events, *stroke, false);
    session_to_act()->send(events);
}

}  // namespace tenvik::screencast
