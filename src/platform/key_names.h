#pragma once

#include <optional>
#include <string>
#include <variant>

namespace tenvik {

// The keys that automation scripts name by a word. Each backend maps them to
// its own key codes.
enum class NamedKey {
    Ctrl, CtrlRight, Alt, AltRight, Shift, ShiftRight, Super, SuperRight,
    Enter, Escape, Tab, Space, Backspace, Delete, Insert,
    Up, Down, Left, Right, Home, End, PageUp, PageDown,
    CapsLock, NumLock, ScrollLock, PrintScreen, Pause, Menu, Clear,
    NumpadAdd, NumpadSubtract, NumpadMultiply, NumpadDivide, NumpadDecimal, NumpadSeparator,
    VolumeUp, VolumeDown, VolumeMute, PlayPause, NextTrack, PrevTrack, MediaStop,
    // F1 ... F24 and Numpad0 ... Numpad9 are consecutive.
    F1, F24 = F1 + 23,
    Numpad0, Numpad9 = Numpad0 + 9,
};

// A key as a name gives it: a printable ASCII character that stands for its
// key, or a named key. A letter names its key in either case ("A" is the key
// of a, pressed without Shift, as models write "Ctrl C" for Ctrl+C), so a
// letter is always the lower-case one here; another character is typed as
// it is ("!" needs Shift on most layouts).
using KeyOfName = std::variant<char, NamedKey>;

// Longer names ("ctrl", "enter", "pagedown", "f5", ...) are matched without
// regard to case; nullopt for a name that is no key.
std::optional<KeyOfName> find_key_of_name(const std::string& name);

// As find_key_of_name, but throws std::invalid_argument naming an unknown name.
KeyOfName key_of_name(const std::string& name);

}  // namespace tenvik
