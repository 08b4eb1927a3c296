#pragma once

#include <cstdint>

struct wl_seat;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;

namespace tenvik::wlroots {

// A keyboard of the program's own on the seat, with a US keymap, so that an
// evdev code presses the key at its US place.
class VirtualKeyboard {
public:
    // Sends the keymap, which must come before any key. Throws with a
    // Chinese text when the keymap cannot be made.
    VirtualKeyboard(zwp_virtual_keyboard_manager_v1* manager, wl_seat* seat);
    ~VirtualKeyboard();
    VirtualKeyboard(const VirtualKeyboard&) = delete;
    VirtualKeyboard& operator=(const VirtualKeyboard&) = delete;

    // A key down or up, followed by the modifier state it leads to: wlroots
    // passes a virtual keyboard's keys on without working out the modifiers
    // itself, so an application would see ctrl+c as a plain c.
    void key(std::uint32_t time, unsigned code, bool pressed);

private:
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
    zwp_virtual_keyboard_v1* keyboard_ = nullptr;
};

}  // namespace tenvik::wlroots
