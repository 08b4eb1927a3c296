/*
 * Reads chords such as "ctrl+alt+q" and tells whether a set of pressed keys contains one. Text is
 * split into key names, each name is resolved to a key, and modifiers become flags while the
 * single other key is kept as the chord's key. Matching resolves the pressed names the same way,
 * so both sides compare keys and not spellings.
 */
#include "platform/key_chord.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace tenvik {

namespace {

enum class Modifier { Ctrl, Alt, Shift, Super };

// Left and right variants fold into one modifier, so a chord does not tell them apart; nullopt
// means an ordinary key.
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

bool is_joint(char c) { return c == '+' || c == '-'; }

}  // namespace

std::vector<std::string> split_joined_key_names(const std::string& name) {
    // The whole name is tried first, so a key whose own name is or contains a joint character is
    // not cut up.
    if (find_key_of_name(name)) return {name};
    auto unreadable = [&] { return std::invalid_argument("未知的按键名称: " + name); };
    if (name.empty()) throw unreadable();
    std::vector<std::string> names;
    // For "ctrl++" the first pass takes "ctrl" (0 to 4) and skips the joint at 4; the second finds
    // "+" at 5, takes it as a key and ends at 6.
    for (std::size_t at = 0;;) {
        // A joint where a name begins is the key of that character: "ctrl++".
        std::size_t end = is_joint(name[at]) ? at + 1 : std::min(name.find_first_of("+-", at), name.size());
        names.push_back(name.substr(at, end - at));
        if (end == name.size()) break;
        // A name must be followed by a joint and then by more text: "ctrl+" ends after its joint,
        // and "+a" has no joint after the key "+", so both are refused.
        if (!is_joint(name[end]) || end + 1 == name.size()) throw unreadable();
        at = end + 1;
    }
    // Called only for its exception on an unknown name; the keys themselves are not needed here.
    for (const std::string& part : names) key_of_name(part);
    return names;
}

KeyChord parse_key_chord(const std::string& text) {
    KeyChord chord;
    chord.text = text;
    std::string joined;
    // Blanks are dropped for parsing only: "ctrl + q" is read as "ctrl+q", while `text` keeps the
    // spelling given.
    for (char c : text) {
        if (c != ' ' && c != '\t') joined += c;
    }
    if (joined.empty()) throw std::invalid_argument("快捷键 \"" + text + "\" 中没有按键名称");
    bool has_key = false;
    for (const std::string& name : split_joined_key_names(joined)) {
        KeyOfName key = key_of_name(name);
        if (std::optional<Modifier> modifier = modifier_of(key)) {
            // Repeating a modifier changes nothing, but a second ordinary key is refused, even the
            // same one twice.
            flag_of(chord, *modifier) = true;
        } else {
            if (has_key) throw std::invalid_argument("快捷键 \"" + text + "\" 除修饰键外只能有一个按键");
            chord.key = key;
            chord.key_name = name;
            has_key = true;
        }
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
        } else if (key == chord.key) {
            has_key = true;
        }
    }
    // Modifiers the chord lacks are ignored: ctrl, shift and q together press "ctrl+q", while q
    // alone does not. The order of `keys` and further ordinary keys do not matter either.
    return has_key && (pressed.ctrl || !chord.ctrl) && (pressed.alt || !chord.alt) &&
           (pressed.shift || !chord.shift) && (pressed.super || !chord.super);
}

}  // namespace tenvik
