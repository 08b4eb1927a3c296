#pragma once

#include <string>

namespace tenvik::evdev {

// A key as the kernel's input layer numbers it, and whether Shift goes with
// it ("!" is shifted). A character is its key's place on a US keyboard
// (us_key_places.h): key codes name places on the keyboard, not characters,
// so a chord such as ctrl+v presses the same key whatever layout the user
// has chosen.
struct KeyStroke {
    unsigned code = 0;
    bool shifted = false;
    bool operator==(const KeyStroke&) const = default;
};

// The stroke of a key name (see key_of_name). Throws std::invalid_argument
// for an unknown name, naming it.
KeyStroke key_stroke_for_name(const std::string& name);

// The left Shift key, which shifted strokes hold.
constexpr unsigned kLeftShift = 42;

// Pointer buttons as evdev numbers them.
constexpr int kLeftButton = 0x110;
constexpr int kRightButton = 0x111;

}  // namespace tenvik::evdev
