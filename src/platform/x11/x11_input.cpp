/*
 * Turns pointer and key actions into XTest events on a display connection that it uses but does
 * not close. Each action sends its events in order and ends with a sync, so the server has
 * processed them when the call returns. Key actions first resolve their names on a freshly read
 * keyboard map. Moves also record where the pointer ended, which the fail-safe check takes into
 * account along with the present position.
 */
#include "platform/x11/x11_input.h"

#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "platform/desktop_automation.h"
#include "platform/failsafe.h"
#include "platform/pointer_path.h"
#include "platform/x11/x11_key_names.h"

namespace tenvik::x11 {

namespace {

constexpr unsigned kLeftButton = 1;
constexpr unsigned kWheelUpButton = 4;
constexpr unsigned kWheelDownButton = 5;

}  // namespace

X11Input::X11Input(Display* display) : display_(display) {
    int event_base, error_base, major, minor;
    if (!XTestQueryExtension(display_, &event_base, &error_base, &major, &minor))
        throw std::runtime_error("X服务器不支持XTest扩展，无法模拟鼠标和键盘");
}

void X11Input::sync() { XSync(display_, False); }

int X11Input::screen_width() { return DisplayWidth(display_, DefaultScreen(display_)); }
int X11Input::screen_height() { return DisplayHeight(display_, DefaultScreen(display_)); }

ScreenPoint X11Input::pointer_position() {
    Window root_return, child_return;
    int root_x = 0, root_y = 0, window_x, window_y;
    unsigned int mask;
    XQueryPointer(display_, DefaultRootWindow(display_), &root_return, &child_return, &root_x, &root_y, &window_x,
                  &window_y, &mask);
    return {root_x, root_y};
}

void X11Input::check_failsafe() {
    // The qualified name is needed to reach the free function, since a plain one would find this
    // method. The last argument is empty until the first move_to has finished.
    tenvik::check_failsafe(pointer_position(), screen_width(), screen_height(), own_pointer_position_);
}

// XTest coordinates are 16 bit, so a point beyond the screen would wrap round
// to the opposite edge; it goes to the nearest pixel of the screen instead.
void X11Input::move_to(double x, double y, double duration_seconds) {
    ScreenPoint target = nearest_screen_pixel(x, y, screen_width(), screen_height());
    move_along_line(pointer_position(), target, duration_seconds, [this](ScreenPoint point) {
        // Screen -1 means the one the pointer is on. The flush sends each step at once; left in
        // Xlib's buffer, the steps of a slow move could reach the server in one burst.
        XTestFakeMotionEvent(display_, -1, point.x, point.y, CurrentTime);
        XFlush(display_);
    });
    sync();
    // Remember where the pointer really is, for the fail-safe.
    own_pointer_position_ = pointer_position();
}

void X11Input::set_button(unsigned button, bool down) {
    XTestFakeButtonEvent(display_, button, down ? True : False, CurrentTime);
    sync();
}

// Presses and releases alternate, so a count of 2 sends down, up, down, up before the single sync.
// A count of 0 sends no button event.
void X11Input::click(unsigned button, int count) {
    for (int i = 0; i < count; ++i) {
        XTestFakeButtonEvent(display_, button, True, CurrentTime);
        XTestFakeButtonEvent(display_, button, False, CurrentTime);
    }
    sync();
}

void X11Input::scroll(int amount) {
    // Rounded to the nearest notch, halves away from zero: one and a half notches up become 2, and
    // the same amount down becomes -2. Less than half a notch becomes 0 and scrolls nothing.
    long notches = std::lround(static_cast<double>(amount) / DesktopAutomation::kWheelUnitsPerNotch);
    // X has the wheel as buttons, so each notch is one click of button 4 or 5. The sign has done
    // its work in choosing the button, and only the size is passed on.
    click(notches > 0 ? kWheelUpButton : kWheelDownButton, static_cast<int>(std::labs(notches)));
}

void X11Input::drag_to(double x, double y, double duration_seconds) {
    hold_button_over([&] { set_button(kLeftButton, true); }, [&] { move_to(x, y, duration_seconds); },
                     [&] { set_button(kLeftButton, false); });
}

X11Input::Keys X11Input::keys_for(const std::vector<std::string>& names) {
    KeyboardMap map(display_);
    Keys keys;
    for (const auto& name : names) keys.keys.push_back(key_for_key_name(map, name));
    // Shift is looked up only when some key needs it, so a map without a Shift key still serves
    // the other names.
    if (std::any_of(keys.keys.begin(), keys.keys.end(), [](const KeyToPress& key) { return key.shifted; }))
        keys.shift = key_for_key_name(map, "shift").code;
    return keys;
}

void X11Input::send_key(const KeyToPress& key, KeyCode shift, bool down) {
    // Shift goes down before its key and comes up after it, so the key is shifted for as long as
    // it is held. A "+" on a US layout is sent as Shift down, key down, key up, Shift up.
    if (down && key.shifted) XTestFakeKeyEvent(display_, shift, True, CurrentTime);
    XTestFakeKeyEvent(display_, key.code, down ? True : False, CurrentTime);
    if (!down && key.shifted) XTestFakeKeyEvent(display_, shift, False, CurrentTime);
}

void X11Input::set_key(const std::string& name, bool down) {
    Keys keys = keys_for({name});
    send_key(keys.keys.front(), keys.shift, down);
    sync();
}

void X11Input::press(const std::string& name) { hotkey({name}); }

void X11Input::hotkey(const std::vector<std::string>& names) {
    // Every name is resolved before the first key goes down, so that an
    // unknown name leaves no key held.
    Keys keys = keys_for(names);
    for (const auto& key : keys.keys) send_key(key, keys.shift, true);
    // Released in reverse order, so modifiers named first are held longest: "ctrl", "c" gives ctrl
    // down, c down, c up, ctrl up.
    for (auto key = keys.keys.rbegin(); key != keys.keys.rend(); ++key) send_key(*key, keys.shift, false);
    sync();
}

// The keys found are dropped; what counts is that the lookup throws for a name it cannot resolve.
void X11Input::check_keys(const std::vector<std::string>& names) { keys_for(names); }

}  // namespace tenvik::x11
