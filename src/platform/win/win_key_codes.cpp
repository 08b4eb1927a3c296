#include "platform/win/win_key_codes.h"

#include <stdexcept>

#include "platform/key_names.h"

namespace tenvik::win {

namespace {

KeyCode code_of(NamedKey key) {
    using enum NamedKey;
    switch (key) {
        case Ctrl: return {VK_CONTROL};
        case CtrlRight: return {VK_RCONTROL, true};
        case Alt: return {VK_MENU};
        case AltRight: return {VK_RMENU, true};
        case Shift: return {VK_SHIFT};
        case ShiftRight: return {VK_RSHIFT};
        case Super: return {VK_LWIN, true};
        case SuperRight: return {VK_RWIN, true};
        case Enter: return {VK_RETURN};
        case Escape: return {VK_ESCAPE};
        case Tab: return {VK_TAB};
        case Space: return {VK_SPACE};
        case Backspace: return {VK_BACK};
        case Delete: return {VK_DELETE, true};
        case Insert: return {VK_INSERT, true};
        case Up: return {VK_UP, true};
        case Down: return {VK_DOWN, true};
        case Left: return {VK_LEFT, true};
        case Right: return {VK_RIGHT, true};
        case Home: return {VK_HOME, true};
        case End: return {VK_END, true};
        case PageUp: return {VK_PRIOR, true};
        case PageDown: return {VK_NEXT, true};
        case CapsLock: return {VK_CAPITAL};
        case NumLock: return {VK_NUMLOCK, true};
        case ScrollLock: return {VK_SCROLL};
        case PrintScreen: return {VK_SNAPSHOT, true};
        case Pause: return {VK_PAUSE};
        case Menu: return {VK_APPS, true};
        case Clear: return {VK_CLEAR};
        case NumpadAdd: return {VK_ADD};
        case NumpadSubtract: return {VK_SUBTRACT};
        case NumpadMultiply: return {VK_MULTIPLY};
        case NumpadDivide: return {VK_DIVIDE, true};
        case NumpadDecimal: return {VK_DECIMAL};
        case NumpadSeparator: return {VK_SEPARATOR};
        case VolumeUp: return {VK_VOLUME_UP, true};
        case VolumeDown: return {VK_VOLUME_DOWN, true};
        case VolumeMute: return {VK_VOLUME_MUTE, true};
        case PlayPause: return {VK_MEDIA_PLAY_PAUSE, true};
        case NextTrack: return {VK_MEDIA_NEXT_TRACK, true};
        case PrevTrack: return {VK_MEDIA_PREV_TRACK, true};
        case MediaStop: return {VK_MEDIA_STOP, true};
        // Only the ends of these ranges are enumerators; every key between
        // them is taken after the switch.
        case F1:
        case F24:
        case Numpad0:
        case Numpad9: break;
    }
    if (key >= F1 && key <= F24) return {static_cast<WORD>(VK_F1 + (static_cast<int>(key) - static_cast<int>(F1)))};
    if (key >= Numpad0 && key <= Numpad9)
        return {static_cast<WORD>(VK_NUMPAD0 + (static_cast<int>(key) - static_cast<int>(Numpad0)))};
    throw std::invalid_argument("按键没有对应的Windows虚拟键码");
}

// VkKeyScanW's shift state: which modifiers the character needs.
constexpr int kNeedsShift = 1;
constexpr int kNeedsCtrl = 2;
constexpr int kNeedsAlt = 4;

std::vector<KeyCode> codes_of_character(char character) {
    // Letters and digits have virtual-key codes of their own on every layout,
    // which is what applications match their shortcuts against; a layout
    // lookup finds no "v" on a Cyrillic keyboard and a shifted "1" on AZERTY.
    // A letter comes in lower case whatever case its name had (key_of_name).
    if (character >= 'a' && character <= 'z') return {{static_cast<WORD>('A' + (character - 'a'))}};
    if (character >= '0' && character <= '9') return {{static_cast<WORD>(character)}};
    SHORT scan = VkKeyScanW(static_cast<wchar_t>(static_cast<unsigned char>(character)));
    if (scan == -1) throw std::runtime_error(std::string("按键不在当前键盘布局中: ") + character);
    int modifiers = (scan >> 8) & 0xff;
    std::vector<KeyCode> codes;
    if (modifiers & kNeedsShift) codes.push_back({VK_SHIFT});
    if (modifiers & kNeedsCtrl) codes.push_back({VK_CONTROL});
    if (modifiers & kNeedsAlt) codes.push_back({VK_MENU});
    codes.push_back({static_cast<WORD>(scan & 0xff)});
    return codes;
}

}  // namespace

std::vector<KeyCode> key_codes_for_name(const std::string& name) {
    KeyOfName key = key_of_name(name);
    if (const char* character = std::get_if<char>(&key)) return codes_of_character(*character);
    return {code_of(std::get<NamedKey>(key))};
}

}  // namespace tenvik::win
