#pragma once

#include <X11/X.h>

#include <string>

namespace tenvik::x11 {

// The keysym of a key name (see key_of_name). Throws for an unknown name, naming it.
KeySym keysym_for_key_name(const std::string& name);

}  // namespace tenvik::x11
