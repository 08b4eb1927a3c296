/*
 * Finds the evdev key code for a key name, and whether Shift must be held with it. key_of_name
 * first sorts the name into a character or a named key. A character goes through its place on a US
 * keyboard, whose XKB name is turned into a code; a named key goes through a switch and two
 * tables. Names without a code end in std::invalid_argument.
 */
#include "platform/linux/evdev_keys.h"

#include <linux/input-event-codes.h>

#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "platform/key_names.h"
#include "platform/us_key_places.h"

namespace tenvik::evdev {

namespace {

// Listed one by one because the kernel numbers the keypad row by row as it lies, from 7 8 9 down
// to 0, not by digit.
constexpr unsigned kNumpadDigits[10] = {KEY_KP0, KEY_KP1, KEY_KP2, KEY_KP3, KEY_KP4,
                                        KEY_KP5, KEY_KP6, KEY_KP7, KEY_KP8, KEY_KP9};
// The kernel's function key codes have gaps, after F10 and again after F12, so KEY_F1 plus an
// offset would miss.
constexpr unsigned kFunctionKeys[24] = {KEY_F1,  KEY_F2,  KEY_F3,  KEY_F4,  KEY_F5,  KEY_F6,  KEY_F7,  KEY_F8,
                                        KEY_F9,  KEY_F10, KEY_F11, KEY_F12, KEY_F13, KEY_F14, KEY_F15, KEY_F16,
                                        KEY_F17, KEY_F18, KEY_F19, KEY_F20, KEY_F21, KEY_F22, KEY_F23, KEY_F24};

// The kernel numbers each row of character keys from its first key on:
// "AC01", the row's first key (a on US keyboards), is KEY_A, and so on.
struct KeyRow {
    // The first two letters of an XKB key name, which tell the row.
    std::string_view stem;
    unsigned first;
};
constexpr KeyRow kRows[] = {{"AE", KEY_1}, {"AD", KEY_Q}, {"AC", KEY_A}, {"AB", KEY_Z}};
// These names carry no number, so the row arithmetic cannot reach them.
constexpr std::pair<std::string_view, unsigned> kNamedPlaces[] = {
    {"TLDE", KEY_GRAVE}, {"BKSL", KEY_BACKSLASH}, {"SPCE", KEY_SPACE}};

// A character by its US key place (us_key_places.h).
KeyStroke stroke_of_character(char character) {
    std::optional<UsKeyPlace> place = us_key_place(character);
    if (place) {
        std::string_view name = place->xkb_name;
        for (const auto& [named, code] : kNamedPlaces) {
            if (name == named) return {code, place->shifted};
        }
        for (const KeyRow& row : kRows) {
            if (name.substr(0, 2) != row.stem) continue;
            // XKB counts from 01, hence the minus one below: "AC03" is KEY_A + 3 - 1, which is
            // KEY_D.
            unsigned number = static_cast<unsigned>(std::stoul(std::string(name.substr(2))));
            return {row.first + number - 1, place->shifted};
        }
    }
    throw std::invalid_argument(std::string("未知的按键名称: ") + character);
}

unsigned code_of(NamedKey key) {
    using enum NamedKey;
    // Without a default, a compiler can warn about an enumerator that has no case.
    switch (key) {
        case Ctrl: return KEY_LEFTCTRL;
        case CtrlRight: return KEY_RIGHTCTRL;
        case Alt: return KEY_LEFTALT;
        case AltRight: return KEY_RIGHTALT;
        case Shift: return KEY_LEFTSHIFT;
        case ShiftRight: return KEY_RIGHTSHIFT;
        case Super: return KEY_LEFTMETA;
        case SuperRight: return KEY_RIGHTMETA;
        case Enter: return KEY_ENTER;
        case Escape: return KEY_ESC;
        case Tab: return KEY_TAB;
        case Space: return KEY_SPACE;
        case Backspace: return KEY_BACKSPACE;
        case Delete: return KEY_DELETE;
        case Insert: return KEY_INSERT;
        case Up: return KEY_UP;
        case Down: return KEY_DOWN;
        case Left: return KEY_LEFT;
        case Right: return KEY_RIGHT;
        case Home: return KEY_HOME;
        case End: return KEY_END;
        case PageUp: return KEY_PAGEUP;
        case PageDown: return KEY_PAGEDOWN;
        case CapsLock: return KEY_CAPSLOCK;
        case NumLock: return KEY_NUMLOCK;
        case ScrollLock: return KEY_SCROLLLOCK;
        // The Print Screen key reports this code; KEY_PRINT is a different one.
        case PrintScreen: return KEY_SYSRQ;
        case Pause: return KEY_PAUSE;
        // The PC menu key reports KEY_COMPOSE, not KEY_MENU.
        case Menu: return KEY_COMPOSE;
        case Clear: return KEY_CLEAR;
        case NumpadAdd: return KEY_KPPLUS;
        case NumpadSubtract: return KEY_KPMINUS;
        case NumpadMultiply: return KEY_KPASTERISK;
        case NumpadDivide: return KEY_KPSLASH;
        case NumpadDecimal: return KEY_KPDOT;
        case NumpadSeparator: return KEY_KPCOMMA;
        case VolumeUp: return KEY_VOLUMEUP;
        case VolumeDown: return KEY_VOLUMEDOWN;
        case VolumeMute: return KEY_MUTE;
        case PlayPause: return KEY_PLAYPAUSE;
        case NextTrack: return KEY_NEXTSONG;
        case PrevTrack: return KEY_PREVIOUSSONG;
        case MediaStop: return KEY_STOPCD;
        // Only the ends of these ranges are enumerators; every key between
        // them is taken after the switch.
        case F1:
        case F24:
        case Numpad0:
        case Numpad9: break;
    }
    // F5 is F1 + 4 and takes kFunctionKeys[4], KEY_F5.
    if (key >= F1 && key <= F24) return kFunctionKeys[static_cast<int>(key) - static_cast<int>(F1)];
    if (key >= Numpad0 && key <= Numpad9) return kNumpadDigits[static_cast<int>(key) - static_cast<int>(Numpad0)];
    // Code 0, which stands for no key; key_stroke_for_name turns it into an exception.
    return KEY_RESERVED;
}

}  // namespace

KeyStroke key_stroke_for_name(const std::string& name) {
    KeyOfName key = key_of_name(name);
    if (const char* character = std::get_if<char>(&key)) return stroke_of_character(*character);
    unsigned code = code_of(std::get<NamedKey>(key));
    if (code == KEY_RESERVED) throw std::invalid_argument("未知的按键名称: " + name);
    // A named key has a key of its own, so Shift is never added.
    return {code, false};
}

}  // namespace tenvik::evdev
