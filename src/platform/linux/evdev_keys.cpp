#include "platform/linux/evdev_keys.h"

#include <linux/input-event-codes.h>

#include <stdexcept>
#include <string_view>

#include "platform/key_names.h"

namespace tenvik::evdev {

namespace {

constexpr unsigned kLetters[26] = {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I,
                                   KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R,
                                   KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
constexpr unsigned kDigits[10] = {KEY_0, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9};
constexpr unsigned kNumpadDigits[10] = {KEY_KP0, KEY_KP1, KEY_KP2, KEY_KP3, KEY_KP4,
                                        KEY_KP5, KEY_KP6, KEY_KP7, KEY_KP8, KEY_KP9};
constexpr unsigned kFunctionKeys[24] = {KEY_F1,  KEY_F2,  KEY_F3,  KEY_F4,  KEY_F5,  KEY_F6,  KEY_F7,  KEY_F8,
                                        KEY_F9,  KEY_F10, KEY_F11, KEY_F12, KEY_F13, KEY_F14, KEY_F15, KEY_F16,
                                        KEY_F17, KEY_F18, KEY_F19, KEY_F20, KEY_F21, KEY_F22, KEY_F23, KEY_F24};

// The other printable characters by their place on a US keyboard: each
// key's plain character, then its shifted one.
struct PunctuationKey {
    char plain;
    char shifted;
    unsigned code;
};
constexpr PunctuationKey kPunctuation[] = {
    {' ', ' ', KEY_SPACE},     {'-', '_', KEY_MINUS},       {'=', '+', KEY_EQUAL},       {'[', '{', KEY_LEFTBRACE},
    {']', '}', KEY_RIGHTBRACE}, {'\\', '|', KEY_BACKSLASH}, {';', ':', KEY_SEMICOLON},   {'\'', '"', KEY_APOSTROPHE},
    {'`', '~', KEY_GRAVE},     {',', '<', KEY_COMMA},       {'.', '>', KEY_DOT},         {'/', '?', KEY_SLASH},
};
constexpr std::string_view kShiftedDigits = ")!@#$%^&*(";

KeyStroke stroke_of_character(char character) {
    if (character >= 'a' && character <= 'z') return {kLetters[character - 'a'], false};
    if (character >= 'A' && character <= 'Z') return {kLetters[character - 'A'], true};
    if (character >= '0' && character <= '9') return {kDigits[character - '0'], false};
    if (std::size_t digit = kShiftedDigits.find(character); digit != std::string_view::npos) return {kDigits[digit], true};
    for (const PunctuationKey& key : kPunctuation) {
        if (character == key.plain) return {key.code, false};
        if (character == key.shifted) return {key.code, true};
    }
    throw std::invalid_argument(std::string("未知的按键名称: ") + character);
}

unsigned code_of(NamedKey key) {
    using enum NamedKey;
    if (key >= F1 && key <= F24) return kFunctionKeys[static_cast<int>(key) - static_cast<int>(F1)];
    if (key >= Numpad0 && key <= Numpad9) return kNumpadDigits[static_cast<int>(key) - static_cast<int>(Numpad0)];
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
        case PrintScreen: return KEY_SYSRQ;
        case Pause: return KEY_PAUSE;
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
        default: return KEY_RESERVED;
    }
}

}  // namespace

KeyStroke key_stroke_for_name(const std::string& name) {
    KeyOfName key = key_of_name(name);
    if (const char* character = std::get_if<char>(&key)) return stroke_of_character(*character);
    unsigned code = code_of(std::get<NamedKey>(key));
    if (code == KEY_RESERVED) throw std::invalid_argument("未知的按键名称: " + name);
    return {code, false};
}

}  // namespace tenvik::evdev
