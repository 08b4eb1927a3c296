#include "platform/x11/x11_input.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "platform/pointer_path.h"
#include "platform/x11/x11_key_names.h"

namespace tenvik::x11 {

namespace {

constexpr int kWheelUnitsPerNotch = 120;
constexpr unsigned kLeftButton = 1;
constexpr unsigned kWheelUpButton = 4;
constexpr unsigned kWheelDownButton = 5;

}  // namespace

X11Input::X11Input(Display* display) : display_(display) {
    int event_base, error_base, major, minor;
    if (!XTestQueryExtension(display_, &event_base, &error_base, &major, &minor))
        throw std::runtime_error("X服务器不支持XTest扩展，无法模拟鼠标和键盘");
    shift_code_ = XKeysymToKeycode(display_, XK_Shift_L);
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
    tenvik::check_failsafe(pointer_position(), screen_width(), screen_height(), own_pointer_position_);
}

// XTest coordinates are 16 bit, so a point beyond the screen would wrap round
// to the opposite edge; it goes to the nearest pixel of the screen instead.
void X11Input::move_to(double x, double y, double duration_seconds) {
    ScreenPoint target = nearest_screen_pixel(x, y, screen_width(), screen_height());
    move_along_line(pointer_position(), target, duration_seconds, [this](ScreenPoint point) {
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

void X11Input::click(unsigned button, int count) {
    for (int i = 0; i < count; ++i) {
        XTestFakeButtonEvent(display_, button, True, CurrentTime);
        XTestFakeButtonEvent(display_, button, False, CurrentTime);
    }
    sync();
}

void X11Input::scroll(int amount) {
    long notches = std::lround(static_cast<double>(amount) / kWheelUnitsPerNotch);
    click(notches > 0 ? kWheelUpButton : kWheelDownButton, static_cast<int>(std::labs(notches)));
}

void X11Input::drag_to(double x, double y, double duration_seconds) {
    set_button(kLeftButton, true);
    try {
        move_to(x, y, duration_seconds);
    } catch (...) {
        set_button(kLeftButton, false);
        throw;
    }
    set_button(kLeftButton, false);
}

X11Input::KeyStroke X11Input::key_stroke(const std::string& name) {
    KeySym keysym = keysym_for_key_name(name);
    KeyCode code = XKeysymToKeycode(display_, keysym);
    if (code == 0) throw std::runtime_error("按键不在当前键盘映射中: " + name);
    bool shifted = XkbKeycodeToKeysym(display_, code, 0, 0) != keysym && XkbKeycodeToKeysym(display_, code, 0, 1) == keysym;
    return {code, shifted};
}

void X11Input::send_key(const KeyStroke& stroke, bool down) {
    if (down && stroke.shifted) XTestFakeKeyEvent(display_, shift_code_, True, CurrentTime);
    XTestFakeKeyEvent(display_, stroke.code, down ? True : False, CurrentTime);
    if (!down && stroke.shifted) XTestFakeKeyEvent(display_, shift_code_, False, CurrentTime);
}

void X11Input::set_key(const std::string& name, bool down) {
    send_key(key_stroke(name), down);
    sync();
}

void X11Input::press(const std::string& name) { hotkey({name}); }

void X11Input::hotkey(const std::vector<std::string>& names) {
    // Every name is resolved before the first key goes down, so that an
    // unknown name leaves no key held.
    std::vector<KeyStroke> strokes;
    for (const auto& name : names) strokes.push_back(key_stroke(name));
    for (const auto& stroke : strokes) send_key(stroke, true);
    for (auto stroke = strokes.rbegin(); stroke != strokes.rend(); ++stroke) send_key(*stroke, false);
    sync();
}

}  // namespace tenvik::x11
