#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace tenvik::win {

// One key as SendInput takes it.
struct KeyCode {
    WORD virtual_key = 0;
    bool extended = false;  // the keys of the extended block (arrows, right ctrl, ...)
};

// The keys that one named key stands for, pressed in this order: the key
// itself, or for a character of the current keyboard layout the modifiers it
// needs (shift, ctrl, alt) followed by its key. Throws for an unknown name or
// a character the layout has no key for.
std::vector<KeyCode> key_codes_for_name(const std::string& name);

}  // namespace tenvik::win
