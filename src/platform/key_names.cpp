/*
 * Turns the name of a key into the key itself. A single printable ASCII character stands for its
 * own key; any other name is put in lower case and looked up in a table built on first use and
 * only read afterwards. A name found nowhere comes back empty from find_key_of_name, and
 * key_of_name turns that into an exception.
 */
#include "platform/key_names.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

namespace tenvik {

namespace {

// ASCII letters only, whatever the locale of the process.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Steps through a run of consecutive enumerators: offset(F1, 4) is the value for F5, which has no
// enumerator of its own. The range is not checked, so callers keep `by` inside the run.
NamedKey offset(NamedKey first, int by) { return static_cast<NamedKey>(static_cast<int>(first) + by); }

const std::unordered_map<std::string, NamedKey>& named_keys() {
    using enum NamedKey;
    // C++ runs this initializer once even when threads race to the first call. Entries must be in
    // lower case, since the lookup lowers the name first.
    static const std::unordered_map<std::string, NamedKey> table = [] {
        std::unordered_map<std::string, NamedKey> keys = {
            {"ctrl", Ctrl}, {"ctrlleft", Ctrl}, {"ctrlright", CtrlRight}, {"control", Ctrl},
            {"alt", Alt}, {"altleft", Alt}, {"altright", AltRight},
            {"option", Alt}, {"optionleft", Alt}, {"optionright", AltRight},
            {"shift", Shift}, {"shiftleft", Shift}, {"shiftright", ShiftRight},
            {"win", Super}, {"winleft", Super}, {"winright", SuperRight}, {"super", Super},
            {"command", Super}, {"cmd", Super}, {"meta", Super}, {"fn", SuperRight},
            {"enter", Enter}, {"return", Enter}, {"\n", Enter}, {"\r", Enter},
            {"esc", Escape}, {"escape", Escape}, {"tab", Tab}, {"\t", Tab}, {"space", Space},
            {"backspace", Backspace}, {"delete", Delete}, {"del", Delete},
            {"up", Up}, {"down", Down}, {"left", Left}, {"right", Right},
            {"home", Home}, {"end", End}, {"pageup", PageUp}, {"pgup", PageUp},
            {"pagedown", PageDown}, {"pgdn", PageDown}, {"insert", Insert}, {"capslock", CapsLock},
            {"numlock", NumLock}, {"scrolllock", ScrollLock}, {"printscreen", PrintScreen},
            {"prntscrn", PrintScreen}, {"prtsc", PrintScreen}, {"prtscr", PrintScreen}, {"print", PrintScreen},
            {"pause", Pause}, {"menu", Menu}, {"apps", Menu}, {"clear", Clear},
            {"add", NumpadAdd}, {"subtract", NumpadSubtract}, {"multiply", NumpadMultiply},
            {"divide", NumpadDivide}, {"decimal", NumpadDecimal}, {"separator", NumpadSeparator},
            {"volumeup", VolumeUp}, {"volumedown", VolumeDown}, {"volumemute", VolumeMute},
            {"playpause", PlayPause}, {"nexttrack", NextTrack}, {"prevtrack", PrevTrack}, {"stop", MediaStop},
        };
        for (int n = 1; n <= 24; ++n) keys["f" + std::to_string(n)] = offset(F1, n - 1);
        for (int n = 0; n <= 9; ++n) keys["num" + std::to_string(n)] = offset(Numpad0, n);
        return keys;
    }();
    return table;
}

}  // namespace

std::optional<KeyOfName> find_key_of_name(const std::string& name) {
    // Control characters such as "\n" fail this range and go on to the table, which lists them; an
    // empty name does too and finds nothing. " " passes and stays a character, while "space"
    // becomes NamedKey::Space.
    if (name.size() == 1 && name[0] >= 0x20 && name[0] <= 0x7e)
        return ascii_lower(name[0]);
    std::string lowered = name;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), ascii_lower);
    auto found = named_keys().find(lowered);
    if (found == named_keys().end()) return std::nullopt;
    return found->second;
}

KeyOfName key_of_name(const std::string& name) {
    std::optional<KeyOfName> key = find_key_of_name(name);
    if (!key) throw std::invalid_argument("未知的按键名称: " + name);
    return *key;
}

}  // namespace tenvik
