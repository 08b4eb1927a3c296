#pragma once

#include <string>

#include "platform/key_names.h"
#include "platform/x11/x11_keyboard_map.h"

namespace tenvik::x11 {

// The keysym a key stands for (a character's own, a named key's usual one).
KeySym keysym_of_key(const KeyOfName& key);

// The key a key name presses on the keyboard map. A letter or a digit is the
// key the layout types it with, without Shift (a digit on AZERTY is the
// digit row's key, as Windows' virtual keys have it); a character the layout
// lacks is the key at its US place (us_key_places.h), so "ctrl v" is the
// same key on a Russian or Greek layout. Throws naming a name that is no key
// or that the map has no key for.
KeyToPress key_for_key_name(const KeyboardMap& map, const std::string& name);

}  // namespace tenvik::x11
