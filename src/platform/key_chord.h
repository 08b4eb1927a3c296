#pragma once

#include <string>
#include <vector>

#include "platform/key_names.h"

namespace tenvik {

// A chord such as "ctrl+alt+shift+f12": modifiers (either side's key counts)
// and one other key.
struct KeyChord {
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    bool super = false;
    KeyOfName key;
    std::string key_name;  // as written
    std::string text;  // the chord as written
};

// The key names one name stands for: itself when it is a key name of its
// own ("ctrl", "+", "-"), else the key names it joins with "+" or "-"
// ("ctrl+a", "ctrl-a", "Ctrl+Shift+T", "ctrl++", "ctrl+-"). Throws
// std::invalid_argument naming the first name that is no key, or the whole
// name when it cannot be read as joined names ("ctrl+a+").
std::vector<std::string> split_joined_key_names(const std::string& name);

// Key names joined by "+" or "-" (split_joined_key_names), blanks ignored.
// Throws with a clear text for an unknown name or a chord without exactly
// one key besides the modifiers.
KeyChord parse_key_chord(const std::string& text);

// Whether pressing these keys together presses the chord, whatever their
// order and whatever else is pressed with them. Unknown names press nothing.
bool keys_press_chord(const std::vector<std::string>& keys, const KeyChord& chord);

}  // namespace tenvik
