/*
 * Screenshots, monitor lists and input share one display connection, which the first call that
 * needs it opens. The screen capture and the input object are likewise built on first use and kept
 * for later calls. Actions that start something go through input(), which runs the fail-safe check
 * first when it is on, while releases and queries use unchecked_input() and skip it.
 */
#include "platform/x11/x11_desktop_automation.h"

#include "platform/x11/x11_display.h"
#include "platform/x11/x11_monitors.h"

namespace tenvik {
namespace x11 {

X11DesktopAutomation::X11DesktopAutomation() = default;

X11DesktopAutomation::~X11DesktopAutomation() {
    // The capture was built on this connection, so it goes while the connection is still open.
    // Left to member destruction, it would go only after this body has closed it.
    capture_.reset();
    if (display_) XCloseDisplay(display_);
}

Display* X11DesktopAutomation::display() {
    // If opening throws, display_ stays null and the next call tries again.
    if (!display_) display_ = open_display_or_throw();
    return display_;
}

RgbImage X11DesktopAutomation::screenshot() {
    if (!capture_) capture_ = std::make_unique<ScreenCapture>(display());
    return capture_->capture();
}

std::vector<Monitor> X11DesktopAutomation::monitors() { return list_monitors(display()); }

ScreenPoint X11DesktopAutomation::pointer_position() { return unchecked_input().pointer_position(); }

// The flag is read as an action starts, so a change counts from the next call of input().
void X11DesktopAutomation::set_failsafe(bool enabled) { failsafe_ = enabled; }

X11Input& X11DesktopAutomation::unchecked_input() {
    if (!input_) input_ = std::make_unique<X11Input>(display());
    return *input_;
}

X11Input& X11DesktopAutomation::input() {
    X11Input& checked = unchecked_input();
    // When the check throws, the caller has sent nothing yet, so the action does not start at all.
    if (failsafe_) checked.check_failsafe();
    return checked;
}

namespace {
constexpr unsigned kLeftButton = 1;
constexpr unsigned kRightButton = 3;
}  // namespace

void X11DesktopAutomation::move_to(double x, double y, double duration_seconds) {
    input().move_to(x, y, duration_seconds);
}
void X11DesktopAutomation::click() { input().click(kLeftButton, 1); }
void X11DesktopAutomation::double_click() { input().click(kLeftButton, 2); }
void X11DesktopAutomation::right_click() { input().click(kRightButton, 1); }
void X11DesktopAutomation::mouse_down() { input().set_button(kLeftButton, true); }
// Letting go is no new action: the fail-safe must not keep a button or key held.
void X11DesktopAutomation::mouse_up() { unchecked_input().set_button(kLeftButton, false); }
void X11DesktopAutomation::scroll(int amount) { input().scroll(amount); }
void X11DesktopAutomation::drag_to(double x, double y, double duration_seconds) {
    input().drag_to(x, y, duration_seconds);
}
void X11DesktopAutomation::key_down(const std::string& key) { input().set_key(key, true); }
void X11DesktopAutomation::key_up(const std::string& key) { unchecked_input().set_key(key, false); }
void X11DesktopAutomation::press(const std::string& key) { input().press(key); }
void X11DesktopAutomation::hotkey(const std::vector<std::string>& keys) { input().hotkey(keys); }
// Asking acts on nothing: the fail-safe does not come into it.
void X11DesktopAutomation::check_keys(const std::vector<std::string>& keys) { unchecked_input().check_keys(keys); }

}  // namespace x11
}  // namespace tenvik
