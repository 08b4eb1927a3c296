#include "platform/x11/x11_input.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "common/stop_flag.h"
#include "platform/x11/x11_key_names.h"

namespace tenvik::x11 {

namespace {

constexpr double kMoveStepSeconds = 0.01;
constexpr int kWheelUnitsPerNotch = 120;
constexpr unsigned kLeftButton = 1;
constexpr unsigned kWheelUpButton = 4;
constexpr unsigned kWheelDownButton = 5;

int to_pixel(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

X11Input::X11Input(Display* display) : display_(display) {
    int event_base, error_base, major, minor;
    if (!XTestQueryExtension(display_, &event_base, &error_base, &major, &minor))
        throw std::runtime_error("X服务器不支持XTest扩展，无法模拟鼠标和键盘");
    shift_code_ = XKeysymToKeycode(display_, XK_Shift_L);
}

void X11Input::sync() { XSync(display_, False); }

std::pair<int, int> X11Input::pointer_position() {
    Window root_return, child_return;
    int root_x = 0, root_y = 0, window_x, window_y;
    unsigned int mask;
    XQueryPointer(display_, DefaultRootWindow(display_), &root_return, &child_return, &root_x, &root_y, &window_x,
                  &window_y, &mask);
    return {root_x, root_y};
}

void X11Input::check_failsafe() {
    auto position = pointer_position();
    int right = DisplayWidth(display_, DefaultScreen(display_)) - 1;
    int bottom = DisplayHeight(display_, DefaultScreen(display_)) - 1;
    bool in_corner = (position.first == 0 || position.first == right) &&
                     (position.second == 0 || position.second == bottom);
    if (!in_corner || position == own_pointer_position_) return;
    throw std::runtime_error("fail-safe: 鼠标位于屏幕角落 (" + std::to_string(position.first) + ", " +
                             std::to_string(position.second) + ")，操作已中止；将鼠标移离角落或关闭failsafe后再试");
}

void X11Input::move_to(double x, double y, double duration_seconds) {
    auto [start_x, start_y] = pointer_position();
    int target_x = to_pixel(x), target_y = to_pixel(y);
    int steps = duration_seconds > 0 ? std::max(1, static_cast<int>(std::ceil(duration_seconds / kMoveStepSeconds))) : 1;
    double step_pause = duration_seconds / steps;
    for (int step = 1; step <= steps; ++step) {
        double fraction = static_cast<double>(step) / steps;
        XTestFakeMotionEvent(display_, -1, to_pixel(start_x + (target_x - start_x) * fraction),
                             to_pixel(start_y + (target_y - start_y) * fraction), CurrentTime);
        XFlush(display_);
        // A slow move gives way to a stop request between its steps.
        if (step < steps && should_exit.wait_for(step_pause)) {
            sync();
            throw StopRequested();
        }
    }
    sync();
    // The server keeps the pointer on the screen; remember where it really is.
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
