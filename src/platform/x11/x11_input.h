#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/screen_types.h"
#include "platform/x11/x11_keyboard_map.h"

namespace tenvik::x11 {

// Synthetic pointer and keyboard input through XTest on one display
// connection. Every operation waits until the server has taken its events.
class X11Input {
public:
    // Throws when the server lacks the XTest extension.
    explicit X11Input(Display* display);

    // Fails when the pointer rests in a screen corner that our own last move
    // did not put it in: the user's way of stopping a run.
    void check_failsafe();

    // A target beyond the screen ends at the screen's nearest pixel.
    void move_to(double x, double y, double duration_seconds);
    void click(unsigned button, int count);
    void set_button(unsigned button, bool down);
    // In the units of DesktopAutomation::scroll; positive scrolls up.
    void scroll(int amount);
    void drag_to(double x, double y, double duration_seconds);

    // Keys are looked up in the keyboard map as it is at each call.
    void set_key(const std::string& name, bool down);
    void press(const std::string& name);
    void hotkey(const std::vector<std::string>& names);
    // Throws as hotkey would, pressing nothing.
    void check_keys(const std::vector<std::string>& names);

    ScreenPoint pointer_position();

private:
    // The keys of some names, and the Shift key when one of them needs it.
    struct Keys {
        std::vector<KeyToPress> keys;
        KeyCode shift = 0;
    };
    Keys keys_for(const std::vector<std::string>& names);
    void send_key(const KeyToPress& key, KeyCode shift, bool down);
    int screen_width();
    int screen_height();
    void sync();

    Display* display_;
    std::optional<ScreenPoint> own_pointer_position_;
};

}  // namespace tenvik::x11
