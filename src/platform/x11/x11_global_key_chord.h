#pragma once

#include "platform/global_key_chord.h"

namespace tenvik::x11 {

// The chord as passive grabs on the root window.
std::unique_ptr<GlobalKeyChord> take_x11_global_key_chord(const KeyChord& chord, std::function<void()> pressed);

}  // namespace tenvik::x11
