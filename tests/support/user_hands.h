#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tenvik::testing {

// The user's own hands on the desktop the tests run on, from outside the code
// under test: on X11 through XTest on a connection of the test's own (the
// current DISPLAY), on Windows through SendInput and SetCursorPos.

// Presses the keys, named as the facility names them ("ctrl", "f12",
// "capslock", ...), one after the other, then lets them go in reverse order.
void press_keys_as_user(const std::vector<std::string>& key_names);

std::pair<int, int> pointer_position();
bool left_button_held();
void move_pointer_as_user(int x, int y);

}  // namespace tenvik::testing
