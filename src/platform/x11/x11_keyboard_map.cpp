/*
 * Reads the server's keyboard description once, on construction, and answers lookups from that
 * copy without asking the server again. Symbols and key names come from two requests, and both
 * must succeed: key_typing searches the symbols, key_at the names.
 */
#include "platform/x11/x11_keyboard_map.h"

#include <cstring>
#include <stdexcept>

namespace tenvik::x11 {

KeyboardMap::KeyboardMap(Display* display) {
    map_ = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
    if (!map_) throw std::runtime_error("无法读取键盘映射 (XkbGetMap)");
    if (XkbGetNames(display, XkbKeyNamesMask, map_) != Success) {
        // The destructor does not run after a throw in the constructor, so the half-filled map is
        // freed here.
        XkbFreeKeyboard(map_, 0, True);
        throw std::runtime_error("无法读取键盘映射的按键名称 (XkbGetNames)");
    }
}

KeyboardMap::~KeyboardMap() { XkbFreeKeyboard(map_, 0, True); }

std::optional<KeyToPress> KeyboardMap::key_typing(KeySym keysym) const {
    // Every empty level holds NoSymbol: no key types it.
    if (keysym == NoSymbol) return std::nullopt;
    for (int group = 0; group < XkbNumKbdGroups; ++group) {
        for (int level = 0; level < 2; ++level) {
            for (int code = map_->min_key_code; code <= map_->max_key_code; ++code) {
                // Keys differ in how many groups and levels they have, so absent ones are skipped
                // before the symbol is read.
                if (group >= XkbKeyNumGroups(map_, code) || level >= XkbKeyGroupWidth(map_, code, group)) continue;
                if (XkbKeySymEntry(map_, code, level, group) == keysym)
                    return KeyToPress{static_cast<KeyCode>(code), level == 1};
            }
        }
    }
    return std::nullopt;
}

std::optional<KeyCode> KeyboardMap::key_at(std::string_view xkb_name) const {
    if (xkb_name.size() > XkbKeyNameLength) return std::nullopt;
    for (int code = map_->min_key_code; code <= map_->max_key_code; ++code) {
        const char* name = map_->names->keys[code].name;
        // Names in the map have no terminator when they fill all four bytes, as "AB04" does. A
        // shorter one such as "TAB" must be followed by a zero byte, or it would also match longer
        // names that begin with it.
        if (std::strncmp(name, xkb_name.data(), xkb_name.size()) == 0 &&
            (xkb_name.size() == XkbKeyNameLength || name[xkb_name.size()] == '\0'))
            return static_cast<KeyCode>(code);
    }
    return std::nullopt;
}

}  // namespace tenvik::x11
