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

// Key names joined by "+", blanks around them ignored. Throws with a clear
// text for an unknown name or a chord without exactly one key besides the
// modifiers.
KeyChord parse_key_chord(const std::string& text);

// Whether pressing these keys together presses the chord, whatever their
// order and whatever else is pressed with them. Unknown names press nothing.
bool keys_press_chord(const std::vector<std::string>& keys, const KeyChord& chord);

}  // namespace tenvik
