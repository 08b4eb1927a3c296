#pragma once

#include <optional>
#include <string>

namespace tenvik {

// Where US keyboards have the key that types a printable ASCII character.
struct UsKeyPlace {
    // The key's place as XKB keymaps name it whatever the layout: "AB04" is
    // the key of v on a US keyboard and of м on a Russian one. Under the
    // evdev rules (X11 and Wayland alike) its keycode less 8 is the Linux
    // input event code.
    std::string xkb_name;
    bool shifted = false;  // the character is the key's Shift level there
};

// A chord's letters and digits mean these keys on a layout that lacks the
// character, as Windows' virtual keys for letters and digits do; nullopt for
// characters US keyboards do not have.
std::optional<UsKeyPlace> us_key_place(char character);

}  // namespace tenvik
