#pragma once

#include <X11/X.h>

#include <string>

namespace tenvik::x11 {

// The keysym of a key name as automation scripts write it: a single printable
// character stands for itself (case-sensitive, so "A" is the shifted a), longer
// names ("ctrl", "enter", "pagedown", "f5", ...) are matched without regard to
// case. Throws for an unknown name, naming it.
KeySym keysym_for_key_name(const std::string& name);

}  // namespace tenvik::x11
