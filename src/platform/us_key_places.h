#pragma once

#include <optional>
#include <string>

namespace tenvik {

// Where US keyboards have the key that types a printable ASCII character.
struct UsKeyPlace {
    // The key's place as XKB keymaps name it whatever the layout: "AB04" is
    // the key of v on a US keyboard and of м on a Russian one. With the
    // evdev keycodes that X servers and Wayland compositors use, the keycode
    // of that name is the key's Linux input event code plus 8.
    std::string xkb_name;
    bool shifted = false;  // the character is the key's Shift level there
};

// The key a chord's character means on a layout that lacks the character
// (a Latin letter on a Russian layout), as Windows' virtual keys of letters
// and digits are these keys there; nullopt for characters US keyboards do
// not have.
std::optional<UsKeyPlace> us_key_place(char character);

}  // namespace tenvik
