/*
 * Turns clicks, wheel steps and key names into evdev events and sends them to the sink the family
 * supplies. Presses and whole gestures ask for it through sink_to_act, bare releases through
 * sink_to_let_go, so a refusal to act does not stand in the way of a release.
 */
#include "platform/linux/evdev_desktop_automation.h"

#include <cmath>

#include "platform/pointer_path.h"

namespace tenvik::evdev {

void EvdevDesktopAutomation::click() { sink_to_act()->send(clicks(kLeftButton, 1)); }

void EvdevDesktopAutomation::double_click() { sink_to_act()->send(clicks(kLeftButton, 2)); }

void EvdevDesktopAutomation::right_click() { sink_to_act()->send(clicks(kRightButton, 1)); }

void EvdevDesktopAutomation::mouse_down() { sink_to_act()->send({{InputEvent::Kind::button, kLeftButton, true}}); }

void EvdevDesktopAutomation::mouse_up() { sink_to_let_go()->send({{InputEvent::Kind::button, kLeftButton, false}}); }

void EvdevDesktopAutomation::scroll(int amount) {
    // Rounds to the nearest notch, so less than half a notch becomes 0.
    long notches = std::lround(static_cast<double>(amount) / kWheelUnitsPerNotch);
    // The kernel counts a notch towards the user (down) as positive.
    sink_to_act()->scroll(static_cast<int>(-notches));
}

void EvdevDesktopAutomation::drag_to(double x, double y, double duration_seconds) {
    // The release goes through mouse_up and so through sink_to_let_go.
    hold_button_over([&] { mouse_down(); }, [&] { move_to(x, y, duration_seconds); }, [&] { mouse_up(); });
}

void EvdevDesktopAutomation::key_down(const std::string& key) { sink_to_act()->send(key_events(key, true)); }

void EvdevDesktopAutomation::key_up(const std::string& key) { sink_to_let_go()->send(key_events(key, false)); }

void EvdevDesktopAutomation::press(const std::string& key) { hotkey({key}); }

void EvdevDesktopAutomation::hotkey(const std::vector<std::string>& keys) { sink_to_act()->send(chord_events(keys)); }

// Built only for the exception an unknown name raises; nothing is sent.
void EvdevDesktopAutomation::check_keys(const std::vector<std::string>& keys) { chord_events(keys); }

}  // namespace tenvik::evdev
