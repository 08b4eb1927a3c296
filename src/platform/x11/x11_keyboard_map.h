#pragma once

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <optional>
#include <string_view>

namespace tenvik::x11 {

// A key as XTest presses it: its keycode, and whether Shift goes with it.
struct KeyToPress {
    KeyCode code = 0;
    bool shifted = false;
};

// The server's keyboard map as it stands when made. It is read afresh rather
// than taken from Xlib's copy, which only a client that reads its events
// renews, so that a layout switched during a run counts.
class KeyboardMap {
public:
    // Throws when the server does not give its map.
    explicit KeyboardMap(Display* display);
    ~KeyboardMap();
    KeyboardMap(const KeyboardMap&) = delete;
    KeyboardMap& operator=(const KeyboardMap&) = delete;

    // The key that types the keysym without Shift or with it, in Xlib's order
    // (group by group, the plain level before the shifted one, the lowest
    // keycode first); nullopt when no key does.
    std::optional<KeyToPress> key_typing(KeySym keysym) const;
    // The key of an XKB place name such as "AB04"; nullopt when the map names none.
    std::optional<KeyCode> key_at(std::string_view xkb_name) const;

private:
    XkbDescPtr map_ = nullptr;
};

}  // namespace tenvik::x11
