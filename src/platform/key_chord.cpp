#include "platform/key_chord.h"

#include <cctype>
#include <optional>
#include <stdexcept>

namespace tenvik {

namespace {

enum class Modifier { Ctrl, Alt, Shift, Super };

std::optional<Modifier> modifier_of(const KeyOfName& key) {
    const auto* named = std::get_if<NamedKey>(&key);
    if (!named) return std::nullopt;
    switch (*named) {
        case NamedKey::Ctrl:
        case NamedKey::CtrlRight: return Modifier::Ctrl;
        case NamedKey::Alt:
        case NamedKey::AltRight: return Modifier::Alt;
        case NamedKey::Shift:
        case NamedKey::ShiftRight: return Modifier::Shift;
        case NamedKey::Super:
        case NamedKey::SuperRight: return Modifier::Super;
        default: return std::nullopt;
    }
}

bool& flag_of(KeyChord& chord, Modifier modifier) {
    switch (modifier) {
        case Modifier::Ctrl: return chord.ctrl;
        case Modifier::Alt: return chord.alt;
        case Modifier::Shift: return chord.shift;
        case Modifier::Super: return chord.super;
    }
    throw std::logic_error("unknown modifier");
}

// "A" is the shifted "a": the same key.
bool same_key(const KeyOfName& a, const KeyOfName& b) {
    const auto* char_a = std::get_if<char>(&a);
    const auto* char_b = std::get_if<char>(&b);
    if (char_a && char_b) return std::tolower(static_cast<unsigned char>(*char_a)) ==
                                 std::tolower(static_cast<unsigned char>(*char_b));
    return a == b;
}

std::string trimmed(const std::string& text) {
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

KeyChord parse_key_chord(const std::string& text) {
    KeyChord chord;
    chord.text = text;
    bool has_key = false;
    std::size_t start = 0;
    while (true) {
        std::size_t plus = text.find('+', start);
        std::string name = trimmed(text.substr(start, plus == std::string::npos ? std::string::npos : plus - start));
        if (name.empty()) throw std::invalid_argument("快捷键 \"" + text + "\" 中有空的按键名称");
        KeyOfName key = key_of_name(name);
        if (std::optional<Modifier> modifier = modifier_of(key)) {
            flag_of(chord, *modifier) = true;
        } else {
            if (has_key) throw std::invalid_argument("快捷键 \"" + text + "\" 除修饰键外只能有一个按键");
            chord.key = key;
            chord.key_name = name;
            has_key = true;
        }
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    if (!has_key) throw std::invalid_argument("快捷键 \"" + text + "\" 除修饰键外还需要一个按键");
    return chord;
}

bool keys_press_chord(const std::vector<std::string>& keys, const KeyChord& chord) {
    KeyChord pressed;
    bool has_key = false;
    for (const std::string& name : keys) {
        KeyOfName key;
        try {
            key = key_of_name(name);
        } catch (const std::invalid_argument&) {
            continue;  // the facility refuses it itself
        }
        if (std::optional<Modifier> modifier = modifier_of(key)) {
            flag_of(pressed, *modifier) = true;
        } else if (same_key(key, chord.key)) {
            has_key = true;
        }
    }
    return has_key && (pressed.ctrl || !chord.ctrl) && (pressed.alt || !chord.alt) &&
           (pressed.shift || !chord.shift) && (pressed.super || !chord.super);
}

}  // namespace tenvik
