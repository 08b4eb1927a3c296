#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/screen_types.h"

namespace tenvik {

// The desktop automation facility. Coordinates are screen pixels, the grid of
// the screenshot; operations without a point act at the pointer. Failures are
// exceptions with a clear text.
class DesktopAutomation {
public:
    virtual ~DesktopAutomation() = default;

    // The whole screen (all monitors).
    virtual RgbImage screenshot() = 0;
    // Every monitor, in the system's own order. A system that tells no
    // monitors gives the whole screen as its one primary monitor.
    virtual std::vector<Monitor> monitors() = 0;
    // Where the pointer is now, whoever put it there.
    virtual ScreenPoint pointer_position() = 0;
    // Whether pointer_position sees the user's moves too; false where the
    // desktop tells a program only where the program itself put the pointer.
    virtual bool sees_user_pointer() { return true; }

    virtual void move_to(double x, double y, double duration_seconds) = 0;
    virtual void click() = 0;
    virtual void double_click() = 0;
    virtual void right_click() = 0;
    virtual void mouse_down() = 0;
    virtual void mouse_up() = 0;
    // Positive scrolls up; kWheelUnitsPerNotch units make one wheel notch,
    // on every system.
    static constexpr int kWheelUnitsPerNotch = 120;
    virtual void scroll(int amount) = 0;
    // Left button down here, move over the duration, release at the end point.
    virtual void drag_to(double x, double y, double duration_seconds) = 0;

    virtual void key_down(const std::string& key) = 0;
    virtual void key_up(const std::string& key) = 0;
    virtual void press(const std::string& key) = 0;
    // Pressed in order, released in reverse order.
    virtual void hotkey(const std::vector<std::string>& keys) = 0;
    // Fails as pressing these keys would (an unknown name, a key the keyboard
    // as it is now cannot press) without pressing anything, so that a step
    // can find out before it changes anything.
    virtual void check_keys(const std::vector<std::string>& keys) = 0;

    // While on, operations fail when the pointer rests in a screen corner the
    // user put it in. Letting go (mouse_up, key_up) is never refused, so that
    // no button or key stays held.
    virtual void set_failsafe(bool enabled) = 0;

    // A run has ended: the facility lets go of what it keeps open for a run
    // (on GNOME the remote-desktop session, whose screen-sharing indicator
    // would otherwise stay on); the next operation opens it again.
    virtual void end_of_run() {}
};

// The process-wide facility, made on first use from the system's backend.
DesktopAutomation& desktop_automation();

// Replaces the process-wide facility (tests install a recording stand-in);
// nullptr goes back to the system's backend on next use.
void set_desktop_automation(std::shared_ptr<DesktopAutomation> facility);

// The system's own backend.
std::shared_ptr<DesktopAutomation> make_native_desktop_automation();

}  // namespace tenvik
