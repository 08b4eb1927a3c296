#pragma once

#include <functional>
#include <memory>

#include "platform/key_chord.h"

namespace tenvik {

// A key chord taken from the whole desktop while the object lives: pressed
// anywhere, whichever window has the focus and whatever lock keys (Caps Lock,
// Num Lock, Scroll Lock) are on, it runs `pressed` on a thread of the
// object's own. Destroying the object gives the chord back.
class GlobalKeyChord {
public:
    virtual ~GlobalKeyChord() = default;
};

// Takes the chord. Throws with a clear text when the system refuses it (for
// instance because another program holds it) or cannot be reached.
std::unique_ptr<GlobalKeyChord> take_global_key_chord(const KeyChord& chord, std::function<void()> pressed);

}  // namespace tenvik
