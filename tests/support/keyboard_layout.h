#pragma once

#include <string>

namespace tenvik::testing {

// Switches the keyboard layout of the current DISPLAY ("us", "ru", ...), as
// setxkbmap does; throws when it cannot. An Xvfb started with -noreset keeps
// it when its last client goes (VirtualDisplay does).
void set_keyboard_layout(const std::string& layout);

}  // namespace tenvik::testing
