#include "platform/x11/x11_desktop_automation.h"

#include <stdexcept>

#include "platform/x11/x11_display.h"

namespace tenvik {

std::shared_ptr<DesktopAutomation> make_native_desktop_automation() {
    return std::make_shared<x11::X11DesktopAutomation>();
}

namespace x11 {

X11DesktopAutomation::X11DesktopAutomation() = default;

X11DesktopAutomation::~X11DesktopAutomation() {
    capture_.reset();
    if (display_) XCloseDisplay(display_);
}

Display* X11DesktopAutomation::display() {
    if (!display_) display_ = open_display_or_throw();
    return display_;
}

RgbImage X11DesktopAutomation::screenshot() {
    if (!capture_) capture_ = std::make_unique<ScreenCapture>(display());
    return capture_->capture();
}

void X11DesktopAutomation::set_failsafe(bool enabled) { failsafe_ = enabled; }

// Input arrives with the action executor.
void X11DesktopAutomation::move_to(double, double, double) { throw std::logic_error("X11 input is not built yet"); }
void X11DesktopAutomation::click() { throw std::logic_error("X11 input is not built yet"); }
void X11DesktopAutomation::double_click() { throw std::logic_error("X11 input is not built yet"); }
void X11DesktopAutomation::right_click() { throw std::logic_error("X11 input is not built yet"); }
void X11DesktopAutomation::mouse_down() { throw std::logic_error("X11 input is not built yet"); }
void X11DesktopAutomation::mouse_up() { throw std::logic_error("X11 input is not built yet"); }
void X11DesktopAutomation::scroll(int) { throw std::logic_error("X11 input is not built yet"); }
void X11DesktopAutomation::drag_to(double, double, double) { throw std::logic_error("X11 input is not built yet"); }
void X11DesktopAutomation::key_down(const std::string&) { throw std::logic_error("X11 input is not built yet"); }
void X11DesktopAutomation::key_up(const std::string&) { throw std::logic_error("X11 input is not built yet"); }
void X11DesktopAutomation::press(const std::string&) { throw std::logic_error("X11 input is not built yet"); }
void X11DesktopAutomation::hotkey(const std::vector<std::string>&) { throw std::logic_error("X11 input is not built yet"); }

}  // namespace x11
}  // namespace tenvik
