/*
 * Turns pointer, button, wheel and key requests into INPUT records and hands each request to
 * SendInput as one batch, so that other input can't slip in between its events. Points arrive
 * relative to the virtual screen's corner and are scaled to absolute coordinates on the way out;
 * reading the pointer shifts the system's coordinates back to that same grid.
 */
#include "platform/win/win_input.h"

#include <windows.h>

#include <cmath>

#include "platform/win/system_error.h"
#include "platform/win/win_virtual_screen.h"

namespace tenvik::win {

namespace {

void send(std::vector<INPUT>& inputs) {
    // An empty batch counts as done, since SendInput would report zero events as an error.
    if (inputs.empty()) return;
    UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    // A short count means that some events were not injected; those before them may already have
    // taken effect.
    if (sent != inputs.size()) throw_last_error("无法模拟输入 (SendInput)");
}

INPUT mouse_input(DWORD flags, LONG dx = 0, LONG dy = 0, DWORD data = 0) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = dx;
    input.mi.dy = dy;
    input.mi.mouseData = data;
    input.mi.dwFlags = flags;
    return input;
}

DWORD button_flag(MouseButton button, bool down) {
    if (button == MouseButton::Left) return down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    return down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP;
}

// The centre of a pixel in SendInput's 0 ... 65535 scale over `extent` pixels.
LONG normalised(int pixel, int extent) {
    // The half pixel keeps rounding away from the pixel's edges: over 1920 pixels, pixel 0 becomes
    // 17 and pixel 1919 becomes 65519.
    return static_cast<LONG>(std::lround((pixel + 0.5) * 65536.0 / extent));
}

// An absolute move to `point`, with `buttons` pressed or released there.
INPUT pointer_input(ScreenPoint point, DWORD buttons = 0) {
    VirtualScreen screen = virtual_screen();
    // Without MOUSEEVENTF_VIRTUALDESK the scale would span the primary monitor alone.
    return mouse_input(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK | buttons,
                       normalised(point.x, screen.width), normalised(point.y, screen.height));
}

}  // namespace

ScreenPoint pointer_position() {
    POINT position{};
    if (!GetCursorPos(&position)) throw_last_error("无法获取鼠标位置");
    VirtualScreen screen = virtual_screen();
    // With a virtual screen starting at -1920, a cursor at -1900 is reported as 20.
    return {position.x - screen.left, position.y - screen.top};
}

void place_pointer(ScreenPoint point) {
    std::vector<INPUT> inputs = {pointer_input(point)};
    send(inputs);
}

void send_button(MouseButton button, bool down, ScreenPoint at) {
    std::vector<INPUT> inputs = {pointer_input(at, button_flag(button, down))};
    send(inputs);
}

void send_clicks(MouseButton button, int count, ScreenPoint at) {
    std::vector<INPUT> inputs;
    // A count of 2 queues down, up, down, up in one batch, with the point repeated in each event.
    for (int i = 0; i < count; ++i) {
        inputs.push_back(pointer_input(at, button_flag(button, true)));
        inputs.push_back(pointer_input(at, button_flag(button, false)));
    }
    send(inputs);
}

void send_wheel(int amount) {
    // A negative amount wraps in the cast, and the system reads the field back as signed.
    std::vector<INPUT> inputs = {mouse_input(MOUSEEVENTF_WHEEL, 0, 0, static_cast<DWORD>(amount))};
    send(inputs);
}

void send_keys(const std::vector<KeyCode>& keys, bool down) {
    std::vector<INPUT> inputs;
    for (const KeyCode& key : keys) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key.virtual_key;
        input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key.virtual_key, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = (key.extended ? KEYEVENTF_EXTENDEDKEY : 0) | (down ? 0 : KEYEVENTF_KEYUP);
        inputs.push_back(input);
    }
    send(inputs);
}

}  // namespace tenvik::win
