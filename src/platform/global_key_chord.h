#pragma once

#include <functional>
#include <memory>
#include <stdexcept>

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

// The desktop offers no way at all to take a chord from the whole desktop (a
// Wayland desktop without the GlobalShortcuts portal): the same for every
// run, so it is worth saying once. The text says how to stop a run instead.
class GlobalKeyChordUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Takes the chord. Throws with a clear text when the system refuses it (for
// instance because another program holds it) or cannot be reached, and
// GlobalKeyChordUnavailable where the desktop has no such facility.
std::unique_ptr<GlobalKeyChord> take_global_key_chord(const KeyChord& chord, std::function<void()> pressed);

}  // namespace tenvik
