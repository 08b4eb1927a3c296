/*
 * Finds the key to press for a key name on a given keyboard map, and whether Shift goes with it.
 * The name is parsed into a character or a named key, turned into a keysym and looked up among the
 * symbols the map can type. A character that no key types falls back to its place on a US
 * keyboard, while a named key has no such second chance. The lookup throws when nothing is found.
 */
#include "platform/x11/x11_key_names.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <stdexcept>

#include "platform/key_names.h"
#include "platform/us_key_places.h"

namespace tenvik::x11 {

namespace {

KeySym keysym_of(NamedKey key) {
    using enum NamedKey;
    switch (key) {
        // Modifier names without a side stand for the left key.
        case Ctrl: return XK_Control_L;
        case CtrlRight: return XK_Control_R;
        case Alt: return XK_Alt_L;
        case AltRight: return XK_Alt_R;
        case Shift: return XK_Shift_L;
        case ShiftRight: return XK_Shift_R;
        case Super: return XK_Super_L;
        case SuperRight: return XK_Super_R;
        case Enter: return XK_Return;
        case Escape: return XK_Escape;
        case Tab: return XK_Tab;
        case Space: return XK_space;
        case Backspace: return XK_BackSpace;
        case Delete: return XK_Delete;
        case Insert: return XK_Insert;
        case Up: return XK_Up;
        case Down: return XK_Down;
        case Left: return XK_Left;
        case Right: return XK_Right;
        case Home: return XK_Home;
        case End: return XK_End;
        case PageUp: return XK_Prior;
        case PageDown: return XK_Next;
        case CapsLock: return XK_Caps_Lock;
        case NumLock: return XK_Num_Lock;
        case ScrollLock: return XK_Scroll_Lock;
        case PrintScreen: return XK_Print;
        case Pause: return XK_Pause;
        case Menu: return XK_Menu;
        case Clear: return XK_Clear;
        case NumpadAdd: return XK_KP_Add;
        case NumpadSubtract: return XK_KP_Subtract;
        case NumpadMultiply: return XK_KP_Multiply;
        case NumpadDivide: return XK_KP_Divide;
        case NumpadDecimal: return XK_KP_Decimal;
        case NumpadSeparator: return XK_KP_Separator;
        case VolumeUp: return XF86XK_AudioRaiseVolume;
        case VolumeDown: return XF86XK_AudioLowerVolume;
        case VolumeMute: return XF86XK_AudioMute;
        case PlayPause: return XF86XK_AudioPlay;
        case NextTrack: return XF86XK_AudioNext;
        case PrevTrack: return XF86XK_AudioPrev;
        case MediaStop: return XF86XK_AudioStop;
        // Only the ends of these ranges are enumerators; every key between
        // them is taken after the switch.
        case F1:
        case F24:
        case Numpad0:
        case Numpad9: break;
    }
    // Counts on the enumerators of a range being consecutive, as the keysyms are: F5 lies 4 after
    // F1 and gives XK_F1 + 4, which is XK_F5.
    if (key >= F1 && key <= F24) return XK_F1 + (static_cast<int>(key) - static_cast<int>(F1));
    if (key >= Numpad0 && key <= Numpad9) return XK_KP_0 + (static_cast<int>(key) - static_cast<int>(Numpad0));
    // Reached only by a value that no case or range covers. KeyboardMap::key_typing finds no key
    // for NoSymbol, so such a name ends in the exception of key_for_key_name.
    return NoSymbol;
}

// Lower case only: an upper-case letter does not count here and so keeps the Shift that the map
// gives it.
bool is_letter_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

KeySym keysym_of_key(const KeyOfName& key) {
    // Printable ASCII characters are their own Latin-1 keysyms.
    if (const char* character = std::get_if<char>(&key)) return static_cast<KeySym>(*character);
    return keysym_of(std::get<NamedKey>(key));
}

KeyToPress key_for_key_name(const KeyboardMap& map, const std::string& name) {
    KeyOfName key = key_of_name(name);
    const char* character = std::get_if<char>(&key);
    if (std::optional<KeyToPress> typing = map.key_typing(keysym_of_key(key))) {
        // Where the layout types "1" with Shift, as AZERTY does, the key is still pressed alone,
        // so a chord with that digit does not gain a Shift nobody named. Other characters, such as
        // "+", keep theirs.
        if (character && is_letter_or_digit(*character)) typing->shifted = false;
        return *typing;
    }
    if (character) {
        // No level of the map types the character, so the map cannot tell whether Shift belongs to
        // it; that comes from the US place along with the key.
        if (std::optional<UsKeyPlace> place = us_key_place(*character)) {
            if (std::optional<KeyCode> code = map.key_at(place->xkb_name)) return {*code, place->shifted};
        }
    }
    // A named key that the map lacks comes straight here, as does a character without a US place
    // or whose place the map does not name.
    throw std::runtime_error("按键不在当前键盘映射中: " + name);
}

}  // namespace tenvik::x11
