/*
 * Acts on the desktop as a user would, through system-wide input calls rather than messages to a
 * window. A call that the system refuses throws, so a test does not go on without its input.
 */
#include <windows.h>

#include <stdexcept>

#include "platform/win/win_key_codes.h"
#include "support/user_hands.h"

namespace tenvik::testing {

namespace {

void send(std::vector<INPUT>& inputs) {
    if (SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) != inputs.size())
        throw std::runtime_error("SendInput failed");
}

}  // namespace

void press_keys_as_user(const std::vector<std::string>& key_names) {
    std::vector<win::KeyCode> codes;
    for (const std::string& name : key_names) {
        // One name may stand for several key codes; they are pressed in the order given.
        std::vector<win::KeyCode> key = win::key_codes_for_name(name);
        codes.insert(codes.end(), key.begin(), key.end());
    }
    std::vector<INPUT> inputs;
    auto add = [&](const win::KeyCode& code, bool down) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = code.virtual_key;
        input.ki.dwFlags = (down ? 0 : KEYEVENTF_KEYUP) | (code.extended ? KEYEVENTF_EXTENDEDKEY : 0);
        inputs.push_back(input);
    };
    for (const win::KeyCode& code : codes) add(code, true);
    // For ctrl and c the list reads ctrl down, c down, c up, ctrl up. Sent in one SendInput call,
    // it is not mixed with other input.
    for (auto code = codes.rbegin(); code != codes.rend(); ++code) add(*code, false);
    send(inputs);
}

std::pair<int, int> pointer_position() {
    POINT point{};
    if (!GetCursorPos(&point)) throw std::runtime_error("GetCursorPos failed");
    return {point.x, point.y};
}

// The high bit tells whether the button is down now.
bool left_button_held() { return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0; }

void move_pointer_as_user(int x, int y) {
    if (!SetCursorPos(x, y)) throw std::runtime_error("SetCursorPos failed");
}

}  // namespace tenvik::testing
