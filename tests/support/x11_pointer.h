#pragma once

#include <utility>

namespace tenvik::testing {

// The pointer on the current DISPLAY, seen and moved from a connection of the
// test's own, as the user would.
std::pair<int, int> pointer_position();
bool left_button_held();
void move_pointer_as_user(int x, int y);

}  // namespace tenvik::testing
