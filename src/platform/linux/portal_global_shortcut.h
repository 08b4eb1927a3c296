#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/global_key_chord.h"

namespace tenvik {

// The chord in the trigger form that freedesktop.org defines for shortcuts:
// "CTRL+ALT+SHIFT+F12", modifiers first, the key by its keysym name.
std::string portal_shortcut_trigger(const KeyChord& chord);

// The chord through xdg-desktop-portal's GlobalShortcuts interface, for a
// Wayland desktop: a session with one shortcut, bound with the chord as the
// preferred trigger (the desktop may ask the user, and the user may choose
// another). Throws GlobalKeyChordUnavailable when the desktop's portal has no
// such interface, and a plain failure when it refuses.
std::unique_ptr<GlobalKeyChord> take_portal_global_shortcut(const KeyChord& chord, std::function<void()> pressed);

}  // namespace tenvik
